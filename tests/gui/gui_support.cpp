#include "tests/gui/gui_support.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/settings.hpp"
#include "upgrade/firmware_image.hpp"

namespace corvel::test {

private_config::private_config()
{
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        had_config_ = true;
        old_config_ = old;
    }
    ::setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
    ::unsetenv(PORTS_DIR_VARIABLE);
}

private_config::~private_config()
{
    if (had_config_)
        ::setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

void private_config::write_settings(const std::string& lines) const
{
    std::filesystem::create_directories(settings_file().parent_path());
    std::ofstream out(settings_file(), std::ios::binary);
    out << "[" << SETTINGS_SECTION << "]\n" << lines;
}

linked_pty::linked_pty(const private_config& config)
{
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        return;
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    ::close(slave);
    const std::filesystem::path ports = config.root() / "velmora" / "ports";
    std::filesystem::create_directories(ports);
    std::filesystem::create_symlink(name, ports / "COM1");
}

linked_pty::~linked_pty()
{
    if (master_ >= 0)
        ::close(master_);
}

std::string linked_pty::take(int settle_ms)
{
    QTest::qWait(settle_ms);
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
        char buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

void linked_pty::put(const std::string& bytes)
{
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        QFAIL("the pseudo-terminal took not every byte");
}

std::unique_ptr<main_window> make_window(const private_config& config)
{
    return std::make_unique<main_window>(nullptr, config.settings_file());
}

window_on_pty::window_on_pty(const std::string& settings, bool open)
{
    config.write_settings(settings);
    // The pseudo-terminal's link is made before the window reads its ports folder.
    window = make_window(config);
    window->show();
    if (open)
        window->on_open_close();
}

std::string test_firmware_image(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 256 + 7);
    bytes.replace(3, FIRMWARE_MARKER.size(), FIRMWARE_MARKER);
    return bytes;
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QWidget* open_message_box(const QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

QString message_box_text(const QWidget* box)
{
    const auto* message = qobject_cast<const QMessageBox*>(box);
    return message != nullptr ? message->text() : QString();
}

void close_message_boxes(const QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            box->button(QMessageBox::Ok)->click();
}

}  // namespace corvel::test
