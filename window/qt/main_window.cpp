// The main window: start-up, the menu, the port, the four commands and the close.
#include "window/qt/main_window.hpp"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "window/qt/about_box.hpp"
#include "timing/bit_timing.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "lang/added_texts.hpp"
#include "protocol/device_params.hpp"
#include "protocol/line_shortfall.hpp"
#include "protocol/port_names.hpp"
#include "window/qt/main_window_template.hpp"
#include "kit/qt/enter_key.hpp"
#include "window/qt/filter_editor.hpp"
#include "kit/qt/message_box.hpp"
#include "kit/qt/pictures.hpp"
#include "kit/qt/system_menu.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// Items of the lists that hold the same texts in both languages; the rates come from the
// record's own tables.
void add_items(QComboBox* list, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        list->addItem(QString::fromUtf8(item));
}

void add_serial_rates(QComboBox* list)
{
    for (const std::uint32_t rate : UART_RATES)
        list->addItem(QString::number(rate));
}

// The group box around a configuration list.
int group_of_list(int list)
{
    switch (list) {
    case uart_rate_list:
    case uart_parity_list:
    case uart_data_bits_list:
    case uart_stop_list:
        return serial_group;
    case can_rate_list:
    case frame_type_list:
        return can_group;
    default:
        return conversion_group;
    }
}

// Selects position `index`, or nothing when it lies outside the list.
void select_position(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

main_window::main_window(QWidget* parent, std::optional<std::filesystem::path> settings_file)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_file_(settings_file.value_or(settings_path()))
{
    setObjectName(QStringLiteral("main_window"));
    port_.set_ports_directory(ports_directory());
    port_.set_read_handler([this](const std::uint8_t* data, std::size_t n) { router_.on_read(data, n); });
    connect(&port_, &CSerialLink::port_lost, this, &main_window::on_port_lost);
    session_ = std::make_unique<main_session>(port_, timers_, router_, *this);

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
    filter_editor_ = new filter_editor(this);
    connect(filter_editor_, &QDialog::finished, this, &main_window::on_filter_editor_closed);
    upgrade_window_ = new upgrade_window(this, port_, timers_, *this, image_);
    connect(upgrade_window_, &QDialog::finished, this, &main_window::on_upgrade_window_closed);
    connect_controls();
    on_init_dialog();
}

main_window::~main_window()
{
    // The widgets outlive this class's members (the base class deletes them), and some say
    // things as they go (a drop-down list hides its open list): nothing reaches this window
    // from them any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    control(send_edit)->removeEventFilter(this);
    get<QTableWidget>(filter_list)->viewport()->removeEventFilter(this);
    // The windows and the session stop their timers before the timer service and the link go.
    delete upgrade_window_;
    upgrade_window_ = nullptr;
    session_.reset();
    port_.close_port();
}

QComboBox* main_window::combo(int id) const { return controls_.get<QComboBox>(id); }
QPushButton* main_window::button(int id) const { return controls_.get<QPushButton>(id); }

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
    connect(button(open_close_button), &QPushButton::clicked, this, &main_window::on_open_close);
    connect(button(read_button), &QPushButton::clicked, this, [this] { session_->on_read_params(); });
    connect(button(save_button), &QPushButton::clicked, this, &main_window::on_save_clicked);
    connect(button(restart_button), &QPushButton::clicked, this, [this] { session_->on_restart(); });
    connect(button(factory_reset_button), &QPushButton::clicked, this, [this] { session_->on_factory_reset(); });
    connect(combo(mode_list), &QComboBox::activated, this, &main_window::on_mode_picked);
    connect(combo(can_rate_list), &QComboBox::activated, this, &main_window::on_can_rate_picked);
    connect(button(custom_rate_button), &QPushButton::clicked, this, &main_window::on_custom_baud);
    connect(button(add_filter_button), &QPushButton::clicked, this, &main_window::on_add_filter);
    connect(button(modify_filter_button), &QPushButton::clicked, this, &main_window::on_modify_filter);
    connect(button(delete_filter_button), &QPushButton::clicked, this, &main_window::on_delete_filter);
    // A double-click anywhere in the filter list, its empty area included, is Modify.
    get<QTableWidget>(filter_list)->viewport()->installEventFilter(this);
    connect(get<QScrollBar>(console_fold), &QScrollBar::actionTriggered, this, &main_window::on_console_arrow);
    connect(button(send_button), &QPushButton::clicked, this, &main_window::on_send);
    connect(get<QLineEdit>(send_edit), &QLineEdit::returnPressed, this, &main_window::on_send);
    control(send_edit)->installEventFilter(this);
    connect(get<QCheckBox>(log_file_check), &QCheckBox::clicked, this, &main_window::on_log_file_clicked);
    connect(button(clear_button), &QPushButton::clicked, this, &main_window::on_clear);
    auto* ports = static_cast<CDropList*>(combo(port_list));
    connect(ports, &CDropList::popup_about_to_show, this, [this] { refresh_port_items(true); });
    connect(ports, &CDropList::popup_hidden, this, [this] { refresh_port_items(false); });
}

void main_window::on_init_dialog()
{
    ensure_settings_directory();
    add_system_menu_about(this);
    setWindowIcon(picture_icon(picture::window_icon));
    // First reading: the lists are still empty, so only the language, the console's check
    // boxes and the last firmware image take effect.
    apply_settings(load_settings(settings_file_));
    setup_filter_list(125);
    show_port_state(false);
    button(add_filter_button)->setIcon(picture_icon(picture::filter_add));
    button(delete_filter_button)->setIcon(picture_icon(picture::filter_delete));
    button(modify_filter_button)->setIcon(picture_icon(picture::filter_modify));
    if (language_ == interface_language::chinese)
        lang::fill_chinese(current_texts);
    else
        lang::fill_english(current_texts);
    fill_lists();
    // Second reading: now the lists have their items and take their saved positions.
    apply_settings(load_settings(settings_file_));
    fold_console();
    if (language_ == interface_language::chinese)
        on_menu_chinese();
    else
        on_menu_english();
    button(custom_rate_button)->setEnabled(false);
}

void main_window::fill_lists()
{
    QComboBox* ports = combo(port_list);
    for (int n = 1; n <= PORT_COUNT; ++n)
        ports->addItem(qs(com_name(n)), qs(com_name(n)));
    combo(baud_list)->addItem(QStringLiteral("AUTO"));
    add_serial_rates(combo(baud_list));
    add_serial_rates(combo(uart_rate_list));
    for (int id : {parity_list, uart_parity_list})
        add_items(combo(id), {"NONE", "ODD", "EVEN"});
    add_items(combo(data_bits_list), {"7", "8"});
    add_items(combo(uart_data_bits_list), {"8", "9"});
    for (int id : {stop_bits_list, uart_stop_list})
        add_items(combo(id), {"1", "1.5", "2"});
    for (std::uint8_t code = 0; code < CUSTOM_RATE_POSITION; ++code)
        combo(can_rate_list)->addItem(QString::fromLatin1(can_rate_text(code)));
    combo(can_rate_list)->addItem(qs(current_texts.item_custom_baud));
    combo(id_offset_list)->addItem(QStringLiteral("0"));
    combo(id_offset_list)->setCurrentIndex(0);
    combo(id_offset_list)->setEnabled(false);
    add_items(combo(id_length_list), {"1", "2", "3", "4"});
    combo(frame_type_list)->addItems({qs(current_texts.item_standard), qs(current_texts.item_extended)});
    for (const std::string* item : {&current_texts.item_mode_transparent, &current_texts.item_mode_transparent_id,
                                    &current_texts.item_mode_format, &current_texts.item_mode_modbus,
                                    &current_texts.item_mode_head_tail})
        combo(mode_list)->addItem(qs(*item));
    for (const std::string* item : {&current_texts.item_direction_both, &current_texts.item_direction_serial_to_can,
                                    &current_texts.item_direction_can_to_serial})
        combo(direction_list)->addItem(qs(*item));
    // The configuration lists show nothing until a configuration is read.
    for (int id : {uart_rate_list, uart_parity_list, uart_data_bits_list, uart_stop_list, can_rate_list,
                   frame_type_list, mode_list, direction_list, id_length_list})
        combo(id)->setCurrentIndex(-1);
}

void main_window::apply_settings(const SETTINGS& settings)
{
    select_position(combo(port_list), settings.port);
    select_position(combo(baud_list), settings.baud);
    select_position(combo(parity_list), settings.parity);
    select_position(combo(data_bits_list), settings.data_bits);
    select_position(combo(stop_bits_list), settings.stop);
    upgrade_window_->image_path = settings.path;
    upgrade_window_->image_name = settings.name;
    language_ = language_of_setting(settings.language);
    get<QCheckBox>(hex_display_check)->setChecked(settings.hex_display != 0);
    get<QCheckBox>(hex_send_check)->setChecked(settings.hex_send != 0);
    get<QCheckBox>(milliseconds_check)->setChecked(settings.milliseconds != 0);
    get<QCheckBox>(history_check)->setChecked(settings.history != 0);
    if (!settings.log_file.empty() && settings.log_file != log_file_path())
        start_log_file(settings.log_file);
}

SETTINGS main_window::current_settings() const
{
    SETTINGS settings;
    settings.port = combo(port_list)->currentIndex();
    settings.baud = combo(baud_list)->currentIndex();
    settings.parity = combo(parity_list)->currentIndex();
    settings.data_bits = combo(data_bits_list)->currentIndex();
    settings.stop = combo(stop_bits_list)->currentIndex();
    settings.path = upgrade_window_->image_path;
    settings.name = upgrade_window_->image_name;
    settings.language = std::string(setting_of_language(language_));
    settings.hex_display = get<QCheckBox>(hex_display_check)->isChecked() ? 1 : 0;
    settings.hex_send = get<QCheckBox>(hex_send_check)->isChecked() ? 1 : 0;
    settings.milliseconds = get<QCheckBox>(milliseconds_check)->isChecked() ? 1 : 0;
    settings.history = get<QCheckBox>(history_check)->isChecked() ? 1 : 0;
    settings.log_file = log_file_path();
    return settings;
}

// --- Port -----------------------------------------------------------------------------

void main_window::on_open_close()
{
    // The button's text is the port's state: only the two open-port texts mean closed.
    if (text_of_either_language(&lang::button_open_port, to_std(button(open_close_button)->text()))) {
        if (open_port() != 0) {
            session_->on_port_open_failed();
            get<QLabel>(status_line)->setToolTip(port_.error_text());
            return;
        }
        session_->on_port_opened();
        show_port_state(true);
        // What the platform cannot set (Linux has no 1.5 stop bits) is not passed over in silence.
        if (port_.setup_missing() != 0 && !pc_line().auto_baud)
            show_status(with_arguments(in_language(TEXT_LINE_SHORTFALL, language_),
                                       {line_parts_text(port_.line(), port_.setup_missing(), language_)}));
    } else {
        close_port_from_button();
    }
}

int main_window::open_port()
{
    return port_.open_port(combo(port_list)->currentData().toString());
}

void main_window::close_port_from_button()
{
    session_->on_port_closing();
    port_.close_port();
    show_port_state(false);
}

void main_window::show_port_state(bool open)
{
    QPushButton* open_close = button(open_close_button);
    const picture shown = open ? picture::port_open : picture::port_closed;
    open_close->setIcon(picture_icon(shown));
    open_close->setIconSize(picture_size(shown));
    open_close->setText(qs(open ? current_texts.button_close_port : current_texts.button_open_port));
}

void main_window::on_port_lost(const QString& reason)
{
    // The adapter or the far end has gone: the port is closed as the button closes it, and
    // the user is told why and what to do.
    close_port_from_button();
    button(open_close_button)->setEnabled(true);
    show_message(this, qs(with_arguments(in_language(TEXT_PORT_LOST, language_), {to_std(reason)})));
}

// --- Commands -------------------------------------------------------------------------

void main_window::on_save_clicked()
{
    if (port_.port_is_open()) {
        if (const int missing = first_unselected_list(read_form()); missing != 0) {
            // Codes outside every list could leave the module unreachable: nothing is sent,
            // and the status line names the list to choose ("group: caption").
            const QString name = widget_text(control(group_of_list(missing))) + QStringLiteral(": ") +
                                 controls_.caption_text(missing);
            show_status(with_arguments(in_language(TEXT_CHOOSE_BEFORE_SAVE, language_), {to_std(name)}));
            control(missing)->setFocus();
            return;
        }
    }
    session_->on_save_params();
}

void main_window::on_custom_baud()
{
    auto* dialog = new custom_rate_dialog(this, language_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const BIT_TIMING stored = bit_timing_of(session_->params());
    dialog->brp = stored.brp == 0 ? 1 : stored.brp;  // a prescaler of 0 has no rate: shown as 1
    dialog->tseg1_index = stored.tseg1_index;
    dialog->tseg2_index = stored.tseg2_index;
    dialog->sjw_index = stored.sjw_index;
    dialog->accepted = 0;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (dialog->accepted != 1)
            return;
        DEVICE_PARAMS& params = session_->params();
        store_bit_timing(params, {dialog->sjw_index, dialog->tseg1_index, dialog->tseg2_index, dialog->brp});
        get<QLabel>(custom_rate_label)->setText(qs(format_main_rate(bit_rate_kbps(bit_timing_of(params)))));
    });
    dialog->open_dialog();
}

void main_window::on_menu_upgrade()
{
    if (!port_.port_is_open()) {
        show_status(current_texts.msg_port_not_open);
        return;
    }
    // The upgrade window takes the link: received frames go to its transfer from now on.
    router_.set_upgrade_window_link(&upgrade_window_->transfer());
    router_.set_upgrade_mode(true);
    upgrade_window_->open_window(language_);
}

void main_window::on_upgrade_window_closed()
{
    // Whatever the transfer's state, the main window gets the link back: open, with its own
    // line. If the port could not be opened again (the adapter has gone), the open/close
    // button says so.
    upgrade_transfer& transfer = upgrade_window_->transfer();
    transfer.give_back_link();
    router_.set_upgrade_mode(false);
    if (!port_.port_is_open()) {
        session_->on_port_closing();
        port_.close_port();
        show_port_state(false);
        button(open_close_button)->setEnabled(true);
    }
    if (transfer.module_may_be_in_upgrade_mode())
        show_status(std::string(in_language(TEXT_UPGRADE_INTERRUPTED, language_)));
}

void main_window::send_bytes(const std::uint8_t* data, std::size_t length) { session_->send_bytes(data, length); }

LINE_SETTINGS main_window::main_line_settings() const { return session_->main_line_settings(); }

void main_window::on_about()
{
    auto* about = new about_box(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

// --- Window ---------------------------------------------------------------------------

void main_window::set_window_height(int client_bottom)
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
    if (port_.port_is_open() || session_->probe_active()) {
        session_->on_port_closing();
        port_.close_port();
    }
    save_settings(settings_file_, current_settings());
    flush_log();  // the log file gets the last entries
}

}  // namespace corvel
