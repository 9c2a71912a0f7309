#include "tools/corvel/recordings.hpp"

#include <filesystem>
#include <set>

#include "tools/corvel/commands.hpp"

namespace corvel::cli {

std::string recording_path(const std::string& file, const std::string& port, bool several)
{
    if (!several)
        return file;
    std::string name;
    for (const char c : port)
        name += c == '/' || c == '\\' ? '_' : c;
    name.erase(0, name.find_first_not_of('_'));
    const std::filesystem::path path(file);
    std::filesystem::path own = path.parent_path() / (path.stem().string() + "-" + name);
    own += path.extension();
    return own.string();
}

bool recordings::start(const std::string& file, const std::vector<std::unique_ptr<cli_session>>& sessions)
{
    if (file.empty())
        return true;
    const bool several = sessions.size() > 1;
    std::set<std::string> paths;
    for (const auto& session : sessions) {
        const std::string path = recording_path(file, session->options().port, several);
        auto refuse = [&](const std::string& why) {
            cli_session::note("--record " + file + ": " + why);
            recorders_.clear();
            return false;
        };
        if (!paths.insert(path).second)
            return refuse("two ports would record into " + path +
                          "; give the ports by names that differ in more than their slashes");
        // The command's own file (a profile, a firmware image) is never replaced by a recording.
        for (const std::string& argument : session->options().arguments) {
            std::error_code ec;
            if (argument == path || std::filesystem::equivalent(argument, path, ec))
                return refuse(path + " is the file the command reads; record into another file");
        }
        BILINGUAL_TEXT reason;
        std::unique_ptr<traffic_recorder> recorder = traffic_recorder::start(session->connection(), path, reason);
        if (!recorder)
            return refuse(path + " " + reason.english);
        recorders_.push_back(std::move(recorder));
    }
    return true;
}

int recordings::finish()
{
    int status = EXIT_DONE;
    for (const std::unique_ptr<traffic_recorder>& recorder : recorders_) {
        recorder->stop();
        if (!recorder->problem().empty()) {
            cli_session::note("the recording " + recorder->path().string() + " is incomplete: it " +
                              recorder->problem().english);
            status = EXIT_USAGE;
        }
    }
    recorders_.clear();
    return status;
}

}  // namespace corvel::cli
