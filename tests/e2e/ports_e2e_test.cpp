// corvel and the ports in the field: another program's hold on a port (a lock file of each
// form, an open descriptor), a user outside the device's group, the list of ports and the
// binding of a COMn, the doctor, AUTO that remembers. Real programs on real pseudo-terminals.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port_holder_process.hpp"
#include "programs.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lock file that serial programs keep for `device` in /var/lock: "LCK..pts_3".
fs::path lock_file_of(const std::string& device)
{
    std::string name = device.substr(5);
    for (char& c : name)
        if (c == '/')
            c = '_';
    return fs::path("/var/lock") / ("LCK.." + name);
}

// A lock file this test lays in the system's lock folder, removed however the test ends: one
// left behind would refuse every later opening of that pseudo-terminal number on the machine.
class laid_lock_file {
public:
    laid_lock_file(fs::path path, const std::string& content) : path_(std::move(path)) { std::ofstream(path_) << content; }
    ~laid_lock_file() { remove(); }
    laid_lock_file(const laid_lock_file&) = delete;
    laid_lock_file& operator=(const laid_lock_file&) = delete;
    void remove()
    {
        std::error_code ec;
        fs::remove(path_, ec);
    }

private:
    fs::path path_;
};

// port_holder holding a device until it is stopped (SIGTERM: it removes its lock file).
class holder : public port_holder_process {
public:
    explicit holder(const ARGS& args) : port_holder_process(PORT_HOLDER_PROGRAM, args) {}
};

TEST(ports_e2e, another_programs_hold_refuses_the_opening_names_it_and_its_lock_file_stays)
{
    struct CASE {
        const char* what;
        ARGS options;      // port_holder's, after the device
        bool lock_file;    // it writes one
    };
    const CASE cases[] = {
        {"minicom's lock file: ten ASCII columns, the device not open", {"--lock", "ascii", "--no-open"}, true},
        {"a binary lock file, the device not open", {"--lock", "binary", "--no-open"}, true},
        {"an open descriptor and an flock, no lock file (picocom)", {"--flock"}, false},
        {"a lock file and an open descriptor (minicom)", {"--lock", "ascii"}, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        temp_home home;
        vmodule module(home, {});
        ASSERT_FALSE(module.device().empty());
        const fs::path lock = lock_file_of(module.device());
        ARGS args{module.device()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        holder other(args);
        ASSERT_TRUE(other.holding());
        const std::string lock_before = slurp(lock);
        ASSERT_EQ(fs::exists(lock), c.lock_file);

        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(has(r.err, "Open Serial:Success")) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: " + module.device() + " is in use by another program: process " +
                                   std::to_string(other.pid()) + " (port_holder)"))
            << r.err;
        if (c.lock_file) {
            EXPECT_TRUE(has(r.err, "holds its lock file " + lock.string())) << r.err;
            EXPECT_EQ(slurp(lock), lock_before) << "the other program's lock file is left as it was";
        }
        EXPECT_TRUE(r.out.empty());

        EXPECT_EQ(other.stop(), 0);
        EXPECT_FALSE(fs::exists(lock)) << "its owner removed it";
        const RUN free = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
        EXPECT_EQ(free.status, 0) << free.err;
    }
}

TEST(ports_e2e, a_lock_file_left_by_a_program_that_ended_is_left_alone_and_named)
{
    temp_home home;
    vmodule module(home, {});
    // A process id that has just ended.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const fs::path lock = lock_file_of(module.device());
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(gone));
    laid_lock_file laid(lock, content);

    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(has(r.err, "is locked by the file " + lock.string() + ", left by process " + std::to_string(gone) +
                               ", which has ended. Remove the file, then open the port again:\n    rm " + lock.string()))
        << r.err;
    EXPECT_EQ(slurp(lock), content);
    laid.remove();
    EXPECT_EQ(run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"}).status, 0);
}

// The row of `corvel ports` for `port`, empty when there is none.
std::string ports_row(const std::string& table, const std::string& port)
{
    std::istringstream lines(table);
    for (std::string row; std::getline(lines, row);)
        if (row.rfind(port + "  ", 0) == 0)
            return row;
    return {};
}

TEST(ports_e2e, a_leftover_garbage_or_empty_lock_file_is_what_ports_the_doctor_and_the_opening_all_name)
{
    // A process id that has just ended.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    char ended[16];
    std::snprintf(ended, sizeof ended, "%10d\n", static_cast<int>(gone));
    struct CASE {
        const char* what;
        std::string content;
        std::string said;  // by the opening and the doctor, after "COM7 (device) is locked by the file LOCK"
    };
    const CASE cases[] = {
        {"left by a program that ended", ended, ", left by process " + std::to_string(gone) + ", which has ended."},
        {"garbage", "not a process id\n", ", which names no running program."},
        {"empty", "", ", which names no running program."},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        temp_home home;
        vmodule module(home, {"--link", "COM7"});
        const fs::path lock = lock_file_of(module.device());
        laid_lock_file laid(lock, c.content);
        const std::string title = "COM7 (" + module.device() + ")";
        const std::string remedy = "Remove the file, then open the port again:\n    rm " + lock.string() + "\n";

        const RUN listed = run_corvel(home, {"ports"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_TRUE(ports_row(listed.out, "COM7").ends_with("locked by " + lock.string() + " (left behind)"))
            << listed.out;
        const json list = json::parse(run_corvel(home, {"ports", "--json"}).out, nullptr, false)["data"];
        bool seen = false;
        for (const json& e : list)
            if (e["port"] == "COM7") {
                seen = true;
                EXPECT_EQ(e["state"], "stale lock");
                EXPECT_EQ(e["lock_file"], lock.string());
            }
        EXPECT_TRUE(seen) << list.dump();

        const RUN doctor = run_corvel(home, {"doctor", "--port", "COM7"});
        EXPECT_EQ(doctor.status, 2) << doctor.out;
        EXPECT_EQ(doctor.out, title + " is locked by the file " + lock.string() + c.said + " " + remedy);
        const RUN every = run_corvel(home, {"doctor"});
        EXPECT_EQ(every.status, 2) << every.out;
        EXPECT_TRUE(has(every.out, "    " + title + " is locked by the file " + lock.string())) << every.out;

        const RUN r = run_corvel(home, {"--port", "COM7", "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: " + title + " is locked by the file " + lock.string() + c.said + " " + remedy))
            << r.err;
        EXPECT_EQ(slurp(lock), c.content) << "another program's lock file is left alone";
        laid.remove();
        EXPECT_TRUE(ports_row(run_corvel(home, {"ports"}).out, "COM7").ends_with("  free"));
    }
}

TEST(ports_e2e, a_copy_in_the_ports_folder_where_a_link_belongs_is_named_with_what_to_do)
{
    // cp instead of ln -s: a regular file, or a folder, named COM3 (which is /dev/ttyS2 without
    // anything in the folder).
    struct CASE {
        const char* what;
        bool folder;
        const char* kind;
    };
    const CASE cases[] = {{"a regular file", false, "a regular file"}, {"a folder", true, "a directory"}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        temp_home home;
        const fs::path ports = home.path() / "velmora/ports";
        fs::create_directories(ports);
        const fs::path entry = ports / "COM3";
        if (c.folder)
            fs::create_directories(entry);
        else
            std::ofstream(entry) << "/dev/ttyUSB0\n";
        const std::string said = "COM3 is bound to no device: the ports folder holds " + entry.string() + ", which is " +
                                 c.kind + ", not a link to a device (copied instead of linked?). Move it away, then "
                                 "bind COM3 to the adapter again (the port list's menu, or corvel ports --bind COM3 "
                                 "DEVICE):\n    mv " + entry.string() + " " + entry.string() + ".away\n";

        const RUN r = run_corvel(home, {"--port", "COM3", "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: " + said)) << r.err;
        EXPECT_FALSE(has(r.err, "/dev/ttyS2")) << "the default device is not what is wrong\n" << r.err;
        const RUN doctor = run_corvel(home, {"doctor", "--port", "COM3"});
        EXPECT_EQ(doctor.status, 2);
        EXPECT_EQ(doctor.out, said);
        const RUN every = run_corvel(home, {"doctor"});
        EXPECT_EQ(every.status, 2);
        EXPECT_TRUE(has(every.out, "COM3\n    COM3 is bound to no device")) << every.out;
        EXPECT_EQ(ports_row(run_corvel(home, {"ports"}).out, "COM3"), "") << "no port is listed under that name";
    }
}

// A user made for the test and removed afterwards.
class test_user {
public:
    test_user()
    {
        name_ = "corvelt" + std::to_string(::getpid() % 100000);
        const std::string command = "useradd --no-create-home --no-user-group --gid users --shell /usr/sbin/nologin " + name_;
        made_ = std::system(command.c_str()) == 0;
    }
    ~test_user()
    {
        if (made_)
            (void)!std::system(("userdel " + name_).c_str());
    }
    bool made() const { return made_; }
    const std::string& name() const { return name_; }
    bool join(const std::string& group) const { return std::system(("usermod -aG " + group + " " + name_).c_str()) == 0; }

private:
    std::string name_;
    bool made_ = false;
};

// Tests run as root that run corvel as a user of their own (of the group users), with devices
// given to root:dialout.
class another_user : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make a user and give the device to root:dialout";
        dialout = ::getgrnam("dialout");
        if (dialout == nullptr)
            GTEST_SKIP() << "no group dialout";
        ASSERT_TRUE(user.made());
    }
    // Gives `device` to root:dialout, mode 0660.
    void give_to_dialout(const std::string& device) const
    {
        ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    }

    test_user user;
    const group* dialout = nullptr;
    // setpriv running a command as the user, with the user's groups of the group database.
    ARGS as_user() const { return {"/usr/bin/setpriv", "--reuid=" + user.name(), "--regid=users", "--init-groups"}; }
};

TEST_F(another_user, outside_the_devices_group_is_told_the_exact_command)
{
    temp_home home;
    fs::permissions(home.path(), fs::perms::all);
    vmodule module(home, {});
    give_to_dialout(module.device());

    const ARGS as_user = another_user::as_user();
    auto run_as = [&home](const ARGS& wrapper, const ARGS& args) {
        return corvel_process(home, args, STREAMS{}, wrapper).wait();
    };
    const RUN r = run_as(as_user, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(has(r.err, "corvel: No permission to open " + module.device() +
                               ": it belongs to the group dialout, and you are not in that group. Add yourself to it "
                               "with this command, then log out and log in again (or restart):\n"
                               "    sudo usermod -aG dialout $USER\n"))
        << r.err;
    const RUN doctor = run_as(as_user, {"--port", module.device(), "doctor"});
    EXPECT_EQ(doctor.status, 2) << doctor.err;
    EXPECT_TRUE(has(doctor.out, "    sudo usermod -aG dialout $USER\n")) << doctor.out;

    // Added to the group, but this session (its groups) began before.
    ASSERT_TRUE(user.join("dialout"));
    ARGS old_session = as_user;
    old_session.back() = "--clear-groups";
    const RUN stale = run_as(old_session, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(stale.status, 2) << stale.err;
    EXPECT_TRUE(has(stale.err, "you are a member of its group dialout, but this session started before you were "
                               "added. Log out and log in again"))
        << stale.err;
    // A new session has the group: the port opens.
    const RUN fresh = run_as(as_user, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
}

TEST_F(another_user, in_dialout_is_told_of_a_hold_out_of_its_sight_by_ports_and_the_doctor_before_the_opening)
{
    // picocom run by root: its flock, or a program in exclusive mode; the user, in dialout,
    // cannot see root's descriptors in /proc.
    ASSERT_TRUE(user.join("dialout"));
    const ARGS as_user = another_user::as_user();
    struct CASE {
        const char* what;
        ARGS hold;
    };
    const CASE cases[] = {{"an flock, as picocom takes", {"--flock"}}, {"exclusive mode", {"--exclusive"}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        temp_home home;
        fs::permissions(home.path(), fs::perms::all);
        vmodule module(home, {"--link", "COM7"});
        give_to_dialout(module.device());
        auto run_as_user = [&](const ARGS& args) { return corvel_process(home, args, STREAMS{}, as_user).wait(); };
        // Free first: the user can open it.
        EXPECT_EQ(run_as_user({"doctor", "--port", "COM7"}).status, 0);

        ARGS args{module.device()};
        args.insert(args.end(), c.hold.begin(), c.hold.end());
        holder root_program(args);
        ASSERT_TRUE(root_program.holding());
        const std::string held = "COM7 (" + module.device() + ") is held exclusively by another program.";

        const RUN doctor = run_as_user({"doctor", "--port", "COM7"});
        EXPECT_EQ(doctor.status, 2) << doctor.out;
        EXPECT_TRUE(has(doctor.out, held)) << doctor.out;
        EXPECT_TRUE(has(doctor.out, "    sudo fuser -v " + module.device() + "\n")) << doctor.out;
        const RUN every = run_as_user({"doctor"});
        EXPECT_EQ(every.status, 2) << every.out;
        EXPECT_TRUE(has(every.out, "    " + held)) << every.out;
        const RUN listed = run_as_user({"ports"});
        EXPECT_TRUE(ports_row(listed.out, "COM7").ends_with("in use: held exclusively")) << listed.out;
        const RUN as_json = run_as_user({"ports", "--json"});
        EXPECT_TRUE(has(as_json.out, "\"held_exclusively\": true")) << as_json.out;

        const RUN r = run_as_user({"--port", "COM7", "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: " + held)) << r.err;
    }
}

TEST(ports_e2e, ports_lists_the_table_and_binding_a_port_without_a_lasting_name_is_refused)
{
    temp_home home;
    vmodule module(home, {"--link", "COM7"});
    ASSERT_FALSE(module.device().empty());
    const RUN listed = run_corvel(home, {"ports"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(has(listed.out, "PORT")) << listed.out;
    std::istringstream lines(listed.out);
    std::string row;
    bool found = false;
    while (std::getline(lines, row))
        found = found || (row.rfind("COM7  ", 0) == 0 && has(row, module.device()) && has(row, "  free"));
    EXPECT_TRUE(found) << listed.out;

    holder other({module.device()});
    ASSERT_TRUE(other.holding());
    const RUN as_json = run_corvel(home, {"ports", "--json"});
    ASSERT_EQ(as_json.status, 0) << as_json.err;
    const json result = json::parse(as_json.out, nullptr, false);
    EXPECT_EQ(result["reason"], "done") << as_json.out;
    const json list = result["data"];
    ASSERT_TRUE(list.is_array()) << as_json.out;
    bool seen = false;
    for (const json& e : list)
        if (e["port"] == "COM7") {
            seen = true;
            EXPECT_EQ(e["device"], module.device());
            EXPECT_EQ(e["link"], (home.path() / "velmora/ports/COM7").string());
            EXPECT_EQ(e["state"], "in use");
            ASSERT_EQ(e["holders"].size(), 1u);
            EXPECT_EQ(e["holders"][0]["pid"], other.pid());
            EXPECT_EQ(e["holders"][0]["name"], "port_holder");
        }
    EXPECT_TRUE(seen) << as_json.out;
    other.stop();

    // A pseudo-terminal has no name in /dev/serial: it cannot be bound, and nothing is made.
    const RUN refused = run_corvel(home, {"ports", "--bind", "COM9", module.device()});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_TRUE(has(refused.err, "corvel: " + module.device() + " cannot be bound: it has no lasting name in "
                                 "/dev/serial/by-id or /dev/serial/by-path"))
        << refused.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.path() / "velmora/ports/COM9")));

    struct CASE {
        ARGS args;
        const char* said;
    };
    const CASE usage[] = {
        {{"ports", "--bind", "COM9"}, "--bind COM9 needs the DEVICE to bind it to"},
        {{"ports", "/dev/ttyUSB0"}, "ports takes a DEVICE only with --bind"},
        {{"ports", "--bind", "COM0", "/dev/ttyUSB0"}, "--bind takes a port name from COM1 to COM255, not \"COM0\""},
        {{"read", "--bind", "COM3"}, "--bind goes with the command ports"},
        {{"ports", "--bind", "COM9", "/dev/corvel-nothing"}, "/dev/corvel-nothing: no such device"},
    };
    for (const CASE& c : usage) {
        const RUN r = run_corvel(home, c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
    }
}

TEST(ports_e2e, the_doctor_examines_a_port_or_every_port)
{
    temp_home home;
    vmodule module(home, {"--link", "COM7"});
    const RUN ready = run_corvel(home, {"doctor", "--port", "COM7"});
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_EQ(ready.out, "COM7 (" + module.device() + ") is ready: nothing stands in the way of opening it.\n");

    holder other({module.device(), "--lock", "binary", "--no-open"});
    ASSERT_TRUE(other.holding());
    const RUN held = run_corvel(home, {"doctor", "--port", module.device(), "--json"});
    EXPECT_EQ(held.status, 2) << held.err;
    const json result = json::parse(held.out, nullptr, false);
    EXPECT_EQ(result["exit_status"], 2) << held.out;
    EXPECT_EQ(result["reason"], "port_blocked") << held.out;
    const json j = result["data"];
    ASSERT_TRUE(j.is_array()) << held.out;
    EXPECT_EQ(j[0]["findings"][0]["finding"], "held_by_lock");
    EXPECT_TRUE(has(j[0]["findings"][0]["text"].get<std::string>(), "process " + std::to_string(other.pid())));

    const RUN every = run_corvel(home, {"doctor"});
    EXPECT_EQ(every.status, 2) << "COM7 is held\n" << every.out;
    EXPECT_TRUE(has(every.out, "COM7  " + module.device().substr(5) + "\n    COM7 (" + module.device() +
                                   ") is in use by another program: process " + std::to_string(other.pid())))
        << every.out;
}

// The probe lines of corvel's standard error, in order.
std::vector<std::string> probe_lines(const std::string& err)
{
    std::vector<std::string> out;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Probing, try baudrate:", 0) == 0)
            out.push_back(line.substr(22));
    return out;
}

TEST(ports_e2e, auto_remembers_the_rate_per_port_only_when_asked)
{
    temp_home home;
    vmodule module(home, {"--baud", "1200", "--model", "SLOW", "--link", "COM12"});
    const fs::path settings = home.path() / "velmora/Quenby.ini";

    const RUN plain = run_corvel(home, {"--port", module.device(), "probe"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(fs::exists(settings)) << "nothing remembered, no file written";

    const RUN first = run_corvel(home, {"--port", module.device(), "--remember", "probe"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(probe_lines(first.err).front(), "115200");
    EXPECT_EQ(probe_lines(first.err).back(), "1200");
    EXPECT_TRUE(has(slurp(settings), "[auto baud]\n" + module.device() + "=1200\n")) << slurp(settings);
    EXPECT_TRUE(has(slurp(settings), "[*****************pc serial****************]\nserial=0\n"));

    const RUN second = run_corvel(home, {"--port", module.device(), "--remember", "read"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(probe_lines(second.err), std::vector<std::string>{"1200"}) << "found in the first step";
    EXPECT_TRUE(has(second.err, "trying 1200 bit/s first, the rate found last time on " + module.device()));
    EXPECT_EQ(json::parse(second.out, nullptr, false)["model"], "SLOW");

    const RUN without = run_corvel(home, {"--port", module.device(), "probe"});
    EXPECT_EQ(probe_lines(without.err).front(), "115200") << "the fixed order without --remember";

    // COM12 names the same device: the rate is the device's, whichever name the port is given.
    const RUN linked = run_corvel(home, {"--port", "COM12", "--remember", "probe"});
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(probe_lines(linked.err), std::vector<std::string>{"1200"}) << linked.err;
    EXPECT_TRUE(has(linked.err, "trying 1200 bit/s first, the rate found last time on COM12")) << linked.err;

    // A rate that cannot be kept is a warning that says why; the command's result stands.
    fs::remove(settings);
    fs::create_directories(settings);  // a folder where the settings file belongs
    const RUN unkept = run_corvel(home, {"--port", module.device(), "--remember", "probe"});
    EXPECT_EQ(unkept.status, 0) << unkept.err;
    EXPECT_TRUE(has(unkept.err, "corvel: warning: the rate found could not be kept in " + settings.string() +
                                    ": is a directory\n"))
        << unkept.err;
    fs::remove(settings);

    const RUN fixed = run_corvel(home, {"--port", module.device(), "--baud", "1200", "--remember", "read"});
    EXPECT_EQ(fixed.status, 2);
    EXPECT_TRUE(has(fixed.err, "--remember goes with --baud AUTO")) << fixed.err;
}

TEST(ports_e2e, verbose_says_whether_the_driver_gave_low_latency)
{
    temp_home home;
    vmodule module(home, {});
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "--verbose", "restart"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, " ms] port " + module.device() + " opened; its driver offers no low latency (left as it was)"))
        << r.err;
}

}  // namespace
}  // namespace corvel::test
