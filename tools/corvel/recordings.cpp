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
        if (!paths.insert(path).second) {
            cli_session::note("--record " + file + ": two ports would record into " + path +
                              "; give the ports by names that differ in more than their slashes");
            recorders_.clear();
            return false;
        }
        std::string error;
        std::unique_ptr<traffic_recorder> recorder = traffic_recorder::start(session->connection(), path, error);
        if (!recorder) {
            cli_session::note("--record: cannot make the recording " + error);
            recorders_.clear();
            return false;
        }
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
            cli_session::note("the recording " + recorder->path().string() + " is incomplete: " + recorder->problem());
            status = EXIT_USAGE;
        }
    }
    recorders_.clear();
    return status;
}

}  // namespace corvel::cli
