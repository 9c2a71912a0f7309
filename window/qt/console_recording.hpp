// Recording the main window's traffic from the console: the Record button asks for a file in a
// window-modal dialog that opens in the folder used last, and records the connection into it
// (protocol/qt/traffic_recorder) until pressed again; the label beside it names the file while
// a recording runs. A file that cannot be made, or a recording that can no longer be written,
// is said in the window's language.
#pragma once

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/main_view.hpp"
#include "protocol/qt/module_connection.hpp"

class QFileDialog;

namespace corvel {

class traffic_recorder;

class console_recording : public QObject {
    Q_OBJECT
public:
    console_recording(const built_dialog& controls, QWidget* window, module_connection& connection, main_view& view);
    ~console_recording() override;

    void retranslate(interface_language language);
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;

    // Record pressed: asks for the file (the recording starts when it is chosen), or stops the
    // recording that runs.
    void on_record_clicked();
    // Starts recording into `path`; false (said in a message box) when the file cannot be made.
    bool start(const std::filesystem::path& path);
    void stop();
    bool recording() const { return recorder_ != nullptr; }
    std::filesystem::path path() const;

private:
    QFileDialog* file_dialog();
    void start_or_ask(const QString& file);
    void on_failed();
    void show_state();

    const built_dialog& controls_;
    QWidget* window_;
    module_connection& connection_;
    main_view& view_;
    std::unique_ptr<traffic_recorder> recorder_;
    QFileDialog* dialog_ = nullptr;
    std::string folder_;  // where the last recording went
    interface_language language_ = interface_language::chinese;
};

}  // namespace corvel
