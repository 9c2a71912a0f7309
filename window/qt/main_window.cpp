#include "window/qt/main_window.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/qt/enter_key.hpp"
#include "kit/qt/message_box.hpp"
#include "kit/qt/pictures.hpp"
#include "kit/qt/qt_texts.hpp"
#include "kit/qt/system_menu.hpp"
#include "lang/added_texts.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "window/console_fit.hpp"
#include "window/qt/about_box.hpp"
#include "window/qt/config_form.hpp"
#include "window/qt/console_panel.hpp"
#include "window/qt/filter_table.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/port_row.hpp"
#include "window/qt/profile_commands.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// The margin below the status line (folded) or the send row (unfolded), and the least the
// latter narrows to on a screen too short for the unfolded window.
constexpr int BAND_MARGIN = 20;
constexpr int LEAST_BAND_MARGIN = 4;

// A status message as one line: its closing line break is not shown.
QString status_display_text(const std::string& text)
{
    QString shown = qs(text);
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return shown;
}

}  // namespace

main_window::main_window(QWidget* parent, std::optional<std::filesystem::path> settings_file)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings_file.value_or(settings_path())), connection_(*this)
{
    setObjectName(QStringLiteral("main_window"));
    build_menu();
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    controls_ = build_dialog(client_, MAIN_WINDOW_TEMPLATE);
    // The menu above the template's client area; the window is as large as both, and the
    // client area's height is what folding the console changes.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->setMenuBar(menu_bar_);
    frame->addWidget(client_);
    frame->setSizeConstraint(QLayout::SetFixedSize);
    ports_ = std::make_unique<port_row>(controls_, connection_, *this, this, settings_);
    form_ = std::make_unique<config_form>(controls_, this);
    filters_ = std::make_unique<filter_table>(controls_, this);
    console_ = std::make_unique<console_panel>(controls_, this, connection_, *this);
    profiles_ = std::make_unique<profile_commands>(this, *form_, *filters_, connection_, *this);
    profiles_->add_actions(device_menu_);
    upgrade_window_ = new upgrade_window(this, connection_.core_link(), connection_.timers(), *this, image_);
    connection_.set_upgrade_receiver(&upgrade_window_->transfer());
    connect_controls();
    start_up();
}

main_window::~main_window()
{
    // The widgets outlive this class's members (the base class deletes them), and some say
    // things as they go (a drop-down list hides its open list): nothing reaches this window
    // from them any more. The panels go first, while the widgets they work on are there.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    profiles_.reset();
    console_.reset();
    filters_.reset();
    form_.reset();
    ports_.reset();
    // The upgrade window stops its timers before the connection goes.
    connection_.set_upgrade_receiver(nullptr);
    delete upgrade_window_;
    upgrade_window_ = nullptr;
}

void main_window::build_menu()
{
    menu_bar_ = new QMenuBar(this);
    menu_bar_->setObjectName(QStringLiteral("menu_bar"));
    menu_bar_->setNativeMenuBar(false);
    device_menu_ = menu_bar_->addMenu(QString());
    device_menu_->setObjectName(QStringLiteral("menu_device"));
    upgrade_action_ = device_menu_->addAction(QString());
    upgrade_action_->setObjectName(QStringLiteral("menu_upgrade"));
    language_menu_ = menu_bar_->addMenu(QString());
    language_menu_->setObjectName(QStringLiteral("menu_language"));
    english_action_ = language_menu_->addAction(QStringLiteral("English"));
    english_action_->setObjectName(QStringLiteral("menu_english"));
    english_action_->setCheckable(true);
    chinese_action_ = language_menu_->addAction(QStringLiteral("简体中文"));
    chinese_action_->setObjectName(QStringLiteral("menu_chinese"));
    chinese_action_->setCheckable(true);
    about_action_ = menu_bar_->addAction(QString());
    about_action_->setObjectName(QStringLiteral("menu_about"));
    connect(english_action_, &QAction::triggered, this, &main_window::on_menu_english);
    connect(chinese_action_, &QAction::triggered, this, &main_window::on_menu_chinese);
    connect(about_action_, &QAction::triggered, this, &main_window::on_about);
    connect(upgrade_action_, &QAction::triggered, this, &main_window::on_menu_upgrade);
}

void main_window::connect_controls()
{
    auto button = [this](int id) { return controls_.get<QPushButton>(id); };
    main_session& session = connection_.session();
    connect(button(read_button), &QPushButton::clicked, this, [&session] { session.on_read_params(); });
    connect(button(save_button), &QPushButton::clicked, this, &main_window::on_save_clicked);
    connect(button(restart_button), &QPushButton::clicked, this, [&session] { session.on_restart(); });
    connect(button(factory_reset_button), &QPushButton::clicked, this, [&session] { session.on_factory_reset(); });
    connect(controls_.get<QScrollBar>(console_fold), &QScrollBar::actionTriggered, this, &main_window::on_console_arrow);
    connect(ports_.get(), &port_row::closing, console_.get(), &console_panel::stop_repeat_for_closing);
    connect(upgrade_window_, &QDialog::finished, this, &main_window::on_upgrade_window_closed);
    connect(upgrade_window_, &upgrade_window::ended, this, [this](upgrade_outcome outcome) {
        // The warning that the module may wait in its upgrade mode is over once it took the image.
        if (outcome == upgrade_outcome::succeeded && upgrade_warning_shown_)
            show_status(current_texts.msg_upgrade_ok);
    });
}

void main_window::start_up()
{
    ensure_settings_directory();
    add_system_menu_about(this);
    setWindowIcon(picture_icon(picture::window_icon));
    // The settings file was read once (settings_). The texts are filled in its language first,
    // so that the lists get their items in it; then every part takes its values, once.
    const SETTINGS& settings = settings_.values();
    lang::fill(current_texts, language_of_setting(settings.language));
    ports_->fill_lists();
    form_->fill_lists();
    apply_settings(settings);
    fold_console();
    apply_language(language_);
}

void main_window::apply_settings(const SETTINGS& settings)
{
    ports_->apply_settings(settings);
    upgrade_window_->image_path = settings.path;
    upgrade_window_->image_name = settings.name;
    language_ = language_of_setting(settings.language);
    console_->apply_settings(settings);
    profiles_->apply_settings(settings);
}

void main_window::store_settings(SETTINGS& settings) const
{
    ports_->store_settings(settings);
    settings.path = upgrade_window_->image_path;
    settings.name = upgrade_window_->image_name;
    settings.language = std::string(setting_of_language(language_));
    console_->store_settings(settings);
    profiles_->store_settings(settings);
}

// --- Language -------------------------------------------------------------------------

void main_window::on_menu_english() { apply_language(interface_language::english); }

void main_window::on_menu_chinese() { apply_language(interface_language::chinese); }

void main_window::apply_language(interface_language language)
{
    language_ = language;
    lang::fill(current_texts, language);
    use_qt_texts(language);  // the file dialogs' own labels and buttons
    apply_window_texts();
    ports_->retranslate(language);
    form_->retranslate(language);
    filters_->retranslate(language);
    console_->retranslate(language);
    profiles_->retranslate(language);
    chinese_action_->setChecked(language == interface_language::chinese);
    english_action_->setChecked(language == interface_language::english);
}

void main_window::apply_window_texts()
{
    const lang& t = current_texts;
    setWindowTitle(qs(t.title));
    device_menu_->setTitle(qs(t.menu_device));
    upgrade_action_->setText(qs(t.menu_upgrade));
    language_menu_->setTitle(qs(t.menu_language));
    english_action_->setText(qs(t.menu_english));
    about_action_->setText(qs(t.menu_about));
    // Every caption, group title and button text the window's table names, in this language.
    controls_.apply_template_texts();
    // Controls without a caption are described, not named: a name would hide what they show.
    const std::pair<int, const ADDED_TEXT*> uncaptioned[] = {{status_line, &DESCRIPTION_STATUS_LINE},
                                                             {console_fold, &DESCRIPTION_CONSOLE_FOLD}};
    for (const auto& [id, description] : uncaptioned)
        control(id)->setAccessibleDescription(qs(in_language(*description, language_)));
}

// --- Port and commands ----------------------------------------------------------------

void main_window::on_open_close() { ports_->on_open_close(); }

void main_window::on_save_clicked()
{
    if (connection_.port_is_open()) {
        if (const std::string refusal = form_->unchosen_list_refusal(language_); !refusal.empty()) {
            show_status(refusal);  // nothing is sent
            return;
        }
    }
    connection_.session().on_save_params();
}

void main_window::on_menu_upgrade()
{
    if (!connection_.port_is_open()) {
        show_status(current_texts.msg_port_not_open);
        return;
    }
    // The upgrade window takes the link: received frames go to its transfer from now on, and
    // the console's repeat sends no more.
    console_->stop_repeat_for_upgrade();
    connection_.router().set_upgrade_mode(true);
    upgrade_window_->open_window(language_);
}

void main_window::on_upgrade_window_closed()
{
    // Whatever the transfer's state, the main window gets the link back: open, with its own
    // line. If the port could not be opened again (the adapter has gone), the open/close
    // button says so.
    upgrade_transfer& transfer = upgrade_window_->transfer();
    transfer.give_back_link();
    connection_.router().set_upgrade_mode(false);
    if (!connection_.port_is_open())
        ports_->close_port();
    if (transfer.module_may_be_in_upgrade_mode()) {
        show_status(std::string(in_language(TEXT_UPGRADE_INTERRUPTED, language_)));
        upgrade_warning_shown_ = true;
    }
}

void main_window::on_about()
{
    auto* about = new about_box(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

// --- The session's view ---------------------------------------------------------------

void main_window::show_status(const std::string& message)
{
    upgrade_warning_shown_ = false;
    auto* line = controls_.get<QLabel>(status_line);
    line->setText(status_display_text(status_line_text(language_, message)));
    line->setToolTip(QString());
}

void main_window::message_box(const std::string& text, box_caption caption)
{
    show_message(this, qs(text), caption == box_caption::prompt ? qs(current_texts.caption_prompt) : application_caption());
}

void main_window::set_command_buttons_enabled(bool enabled)
{
    for (int id : {read_button, save_button, restart_button, factory_reset_button})
        controls_.widget(id)->setEnabled(enabled);
    profiles_->set_compare_enabled(enabled);
}

void main_window::set_open_button_enabled(bool enabled) { controls_.widget(open_close_button)->setEnabled(enabled); }

void main_window::set_model_field(const std::string& model) { form_->show_model(model); }

void main_window::show_params(const DEVICE_PARAMS& params)
{
    // The comparison's read leaves the controls as they are.
    if (profiles_->comparison_pending()) {
        profiles_->compare_with(params);
        return;
    }
    form_->show_params(params);
    filters_->show_params(params);
}

void main_window::collect_params(DEVICE_PARAMS& params)
{
    form_->collect_params(params);
    filters_->collect_params(params);
}

void main_window::log_traffic(const std::uint8_t* data, std::size_t length, char direction)
{
    console_->log_traffic(data, length, direction);
}

PC_LINE main_window::pc_line() const { return ports_->pc_line(); }

void main_window::failed_amid_traffic(command_kind kind, std::size_t bytes)
{
    show_status(traffic_failure_text(kind, bytes, language_));
}

void main_window::command_ended(command_kind kind, command_outcome outcome)
{
    const bool succeeded = outcome == command_outcome::success;
    if (kind == command_kind::read)
        profiles_->read_ended(succeeded);
    if (kind == command_kind::save && succeeded) {
        // What an import changed is on the module now.
        form_->clear_marks();
        filters_->clear_marks();
    }
    emit command_finished(kind, succeeded);
}

void main_window::probe_ended(bool found, std::int32_t rate)
{
    ports_->probe_ended(found, rate);
    emit probe_finished(found, rate);
}

void main_window::identity_checked(identity_check outcome, const MODULE_IDENTITY& found)
{
    ports_->identity_checked(outcome, found);
    emit identity_check_finished(outcome);
}

void main_window::send_bytes(const std::uint8_t* data, std::size_t length)
{
    connection_.session().send_bytes(data, length);
}

LINE_SETTINGS main_window::main_line_settings() const { return connection_.session().main_line_settings(); }

// --- Window ---------------------------------------------------------------------------

void main_window::fold_console()
{
    // The window's bottom edge 20 pixels below the status line.
    set_client_height(control(status_line)->geometry().bottom() + 1 + BAND_MARGIN);
    console_->set_unfolded(false);
    console_unfolded_ = false;
}

void main_window::unfold_console()
{
    // The window's bottom edge 20 pixels below the send box, on a screen tall enough for it.
    // On a shorter one the log gives up height (then the margin below the send row) so that
    // the send row stays on the screen, and the window moves up as far as it must.
    console_->set_unfolded(true);
    console_unfolded_ = true;
    const int log_as_built = console_->log_height_as_built();
    set_client_height(console_->fit_log(log_as_built) + BAND_MARGIN);
    const QRect available = screen()->availableGeometry();
    const auto* log = static_cast<QPlainTextEdit*>(control(console_log));
    const int one_line = log->fontMetrics().lineSpacing() + 2 * log->frameWidth() +
                         2 * static_cast<int>(log->document()->documentMargin());
    const CONSOLE_FIT fit = console_fit({frameGeometry().height(), log_as_built, std::min(one_line, log_as_built),
                                         BAND_MARGIN, LEAST_BAND_MARGIN, available.height()});
    set_client_height(console_->fit_log(fit.log_height) + fit.bottom_margin);
    const QRect frame = frameGeometry();
    const int top = fitting_window_top(frame.top(), frame.height(), available.top(), available.height());
    if (isVisible() && top != frame.top())
        move(frame.left(), top);
}

void main_window::on_console_arrow(int action)
{
    if (action == QAbstractSlider::SliderSingleStepAdd)
        unfold_console();
    else if (action == QAbstractSlider::SliderSingleStepSub)
        fold_console();
    // Back to the middle, so that either arrow has a step to take again.
    controls_.get<QScrollBar>(console_fold)->setSliderPosition(1);
}

void main_window::set_client_height(int client_bottom)
{
    client_->setFixedHeight(client_bottom);
    layout()->activate();  // the window follows at once, not at the next layout pass
}

#ifdef Q_OS_WIN
bool main_window::nativeEvent(const QByteArray& event_type, void* message, qintptr* result)
{
    if (system_menu_about_event(message, [this] { on_about(); })) {
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(event_type, message, result);
}
#endif

void main_window::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do not end the main window (only its close does), and Enter presses
    // none of its buttons: the send box has sent its text already.
    if (event->key() == Qt::Key_Escape || is_enter_key(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void main_window::closeEvent(QCloseEvent* event)
{
    on_window_close();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

void main_window::on_window_close()
{
    if (closing_)
        return;
    closing_ = true;
    if (upgrade_window_->isVisible())
        upgrade_window_->on_exit();
    // A probe or a command that is running ends with the port.
    if (connection_.port_is_open() || connection_.session().probe_active())
        ports_->close_port();
    store_settings(settings_.values());
    settings_.save();
    console_->flush_log();  // the log file gets the last entries
}

}  // namespace corvel
