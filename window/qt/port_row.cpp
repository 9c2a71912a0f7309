#include "window/qt/port_row.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <span>
#include <utility>

#include "kit/qt/message_box.hpp"
#include "kit/qt/pictures.hpp"
#include "lang/added_texts.hpp"
#include "lang/network_texts.hpp"
#include "ports/network_port.hpp"
#include "ports/port_doctor.hpp"
#include "ports/port_names.hpp"
#include "ports/port_survey.hpp"
#include "protocol/code_tables.hpp"
#include "protocol/device_params.hpp"
#include "protocol/line_shortfall.hpp"
#include "window/form_values.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/network_port_dialog.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// The row's lists and the position in the model each shows.
struct LIST_FIELD {
    int id;
    int PORT_ROW_STATE::*position;
};
constexpr LIST_FIELD LIST_FIELDS[] = {
    {port_list, &PORT_ROW_STATE::port_position},           {baud_list, &PORT_ROW_STATE::rate_position},
    {parity_list, &PORT_ROW_STATE::parity_position},       {data_bits_list, &PORT_ROW_STATE::data_bits_position},
    {stop_bits_list, &PORT_ROW_STATE::stop_bits_position},
};

}  // namespace

port_row::port_row(const built_dialog& controls, module_connection& connection, main_view& view, QWidget* window,
                   settings_keeper& settings)
    : controls_(controls), connection_(connection), view_(view), window_(window), settings_(settings),
      retry_(connection)
{
    for (const LIST_FIELD& field : LIST_FIELDS)
        connect(controls_.get<QComboBox>(field.id), &QComboBox::currentIndexChanged, this,
                [this, position = field.position](int index) {
                    if (!rendering_)
                        row_.*position = index;
                });
    connect(controls_.get<QPushButton>(open_close_button), &QPushButton::clicked, this, &port_row::on_open_close);
    auto* ports = static_cast<CDropList*>(controls_.get<QComboBox>(port_list));
    connect(ports, &CDropList::popup_about_to_show, this, [this] { refresh_port_items(true); });
    connect(ports, &CDropList::popup_hidden, this, [this] { refresh_port_items(false); });
    ports->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ports, &QWidget::customContextMenuRequested, this, &port_row::show_port_menu);
    connect(&connection_, &module_connection::port_lost, this, &port_row::on_port_lost);
    connect(&watch_, &CPortWatch::returned, this, &port_row::on_adapter_back);
    connect(&retry_, &CConnectionRetry::returned, this, &port_row::on_connection_back);
    connect(&retry_, &CConnectionRetry::gave_up, this, [this] {
        view_.show_status(with_arguments(in_language(TEXT_NETWORK_GAVE_UP, language_), {lost_port_title()}));
        forget_lost_port();
    });
    connect(ports, &QComboBox::activated, this, &port_row::on_port_chosen);
    // The closed list is as wide as "COM255": a network port chosen shows only its start there,
    // so the list's tooltip names it whole.
    connect(ports, &QComboBox::currentIndexChanged, this, [ports](int index) {
        const bool network = index >= PORT_COUNT && index < ports->count() - 1;
        ports->setToolTip(network ? ports->itemText(index) : QString());
    });
    for (const int id : {baud_list, parity_list, data_bits_list, stop_bits_list})
        connect(controls_.get<QComboBox>(id), &QComboBox::activated, this, [this, id] { on_line_chosen(id == baud_list); });
    reopen_timer_.setSingleShot(true);
    connect(&reopen_timer_, &QTimer::timeout, this, &port_row::try_reopen);
    // A network port's connection is made in the background.
    connect(&connection_, &module_connection::opened, this, [this] {
        if (std::exchange(awaiting_connection_, false))
            port_opened();
    });
    connect(&connection_, &module_connection::open_failed, this, [this] {
        if (!std::exchange(awaiting_connection_, false))
            return;
        connection_.session().on_port_open_failed();
        show_state();
        show_diagnosis();
    });
}

void port_row::fill_lists()
{
    rendering_ = true;  // a list selects its first item as it gets it: that is no choice of the user's
    auto* ports = controls_.get<QComboBox>(port_list);
    for (int n = 1; n <= PORT_COUNT; ++n)
        ports->addItem(qs(com_name(n)));
    // The network ports added follow (render), then the entry that adds one: it names no port.
    ports->addItem(qs(in_language(MENU_ADD_NETWORK_PORT, language_)));
    auto* rates = controls_.get<QComboBox>(baud_list);
    rates->addItem(QString::fromLatin1(AUTO_RATE_ITEM));  // the probe finds the rate
    // The line's lists show the rows of their tables; their positions are what the settings keep.
    const std::pair<QComboBox*, const CODE_TABLE*> lists[] = {
        {rates, &UART_RATE_CODES},
        {controls_.get<QComboBox>(parity_list), &UART_PARITY_CODES},
        {controls_.get<QComboBox>(data_bits_list), &PC_DATA_BITS_CODES},
        {controls_.get<QComboBox>(stop_bits_list), &UART_STOP_CODES},
    };
    for (const auto& [list, codes] : lists)
        for (const CODE_ROW& row : codes->rows)
            list->addItem(qs(row_text(row.text, current_texts.language)));
    rendering_ = false;
    render();
}

void port_row::render()
{
    rendering_ = true;
    // The network ports of the model between COM255 and the entry that adds one.
    auto* ports = controls_.get<QComboBox>(port_list);
    while (ports->count() > PORT_COUNT + 1)
        ports->removeItem(PORT_COUNT);
    for (std::size_t k = 0; k < row_.network_ports.size(); ++k) {
        const int at = PORT_COUNT + static_cast<int>(k);
        ports->insertItem(at, qs(row_.network_ports[k]));
        ports->setItemData(at, qs(row_.network_ports[k]), Qt::ToolTipRole);  // the closed list may show only its start
    }
    for (const LIST_FIELD& field : LIST_FIELDS)
        controls_.get<QComboBox>(field.id)->setCurrentIndex(row_.*field.position);
    rendering_ = false;
}

int port_row::add_entry_index() const { return controls_.get<QComboBox>(port_list)->count() - 1; }

int port_row::add_network_item(const QString& name)
{
    const std::string wanted = to_std(name);
    auto& names = row_.network_ports;
    auto found = std::find(names.begin(), names.end(), wanted);
    if (found == names.end()) {
        names.push_back(wanted);
        render();
        found = names.end() - 1;
    }
    return PORT_COUNT + static_cast<int>(found - names.begin());
}

void port_row::apply_settings(const SETTINGS& settings)
{
    row_ = port_row_of_settings(settings);
    render();
    last_port_index_ = row_.port_position;
}

void port_row::store_settings(SETTINGS& settings) const { store_port_row(row_, settings); }

void port_row::retranslate(interface_language language)
{
    language_ = language;
    controls_.get<QComboBox>(port_list)->setItemText(add_entry_index(), qs(in_language(MENU_ADD_NETWORK_PORT, language_)));
    show_state();
}

PC_LINE port_row::pc_line() const { return pc_line_of(row_); }

void port_row::on_open_close()
{
    // The user decides now: a lost port is no longer opened again by itself. A device that
    // came back at its name and was offered is what this press opens. A try to connect a
    // lost network port again ends (the press connects now).
    watch_.stop();
    retry_.stop();
    reopen_timer_.stop();
    const QString offered = offered_ && qs(chosen_port()) == lost_port_ ? returned_path_ : QString();
    offered_ = false;
    returned_path_.clear();
    CSerialLink& link = connection_.serial_link();
    main_session& session = connection_.session();
    if (connection_.port_is_open()) {
        const bool was_reopened = reopened_;
        close_port();
        // The status line may still say that the port was opened again.
        if (was_reopened)
            view_.show_status(with_arguments(in_language(TEXT_PORT_CLOSED, language_), {to_std(connection_.port_name())}));
        return;
    }
    const std::string port = chosen_port();
    if (port.empty()) {
        view_.show_status(std::string(in_language(TEXT_CHOOSE_PORT, language_)) + "\r\n");
        controls_.widget(port_list)->setFocus();
        return;
    }
    if (!offered.isEmpty()) {
        if (link.open_port(lost_port_, offered) != 0) {
            session.on_port_open_failed();
            show_diagnosis();
            return;
        }
        opened_again();
        return;
    }
    forget_lost_port();
    awaiting_connection_ = false;
    if (connection_.open_port(qs(port)) != 0) {
        session.on_port_open_failed();
        show_diagnosis();
        return;
    }
    if (connection_.connecting()) {
        // The button closes it meanwhile; opened() or open_failed() follows.
        awaiting_connection_ = true;
        show_state();
        view_.show_status(with_arguments(in_language(TEXT_NETWORK_CONNECTING, language_), {port}));
        return;
    }
    port_opened();
}

void port_row::port_opened()
{
    // AUTO tries first the rate found last time on this port.
    const std::string port = to_std(connection_.port_name());
    main_session& session = connection_.session();
    session.set_remembered_rate(settings_.remembered_rate(port));
    session.on_port_opened();
    show_state();
    // What the platform or the server cannot set (Linux has no 1.5 stop bits, a raw TCP port
    // has the server's line) is not passed over in silence.
    if (connection_.setup_missing() != 0 && !pc_line().auto_baud)
        view_.show_status(with_arguments(in_language(TEXT_LINE_SHORTFALL, language_),
                                         {line_parts_text(connection_.line(), connection_.setup_missing(), language_)}));
}

void port_row::close_port()
{
    emit closing();
    connection_.session().on_port_closing();
    awaiting_connection_ = false;
    connection_.close_port();
    reopened_ = false;
    show_state();
    controls_.widget(open_close_button)->setEnabled(true);
}

void port_row::show_state()
{
    const bool open = connection_.port_is_open();
    auto* button = controls_.get<QPushButton>(open_close_button);
    const picture shown = open ? picture::port_open : picture::port_closed;
    button->setIcon(picture_icon(shown));
    button->setIconSize(picture_size(shown));
    button->setText(qs(open ? current_texts.button_close_port : current_texts.button_open_port));
}

void port_row::probe_ended(bool found, std::int32_t rate)
{
    // A rate found on a line the tool does not set (a server's) is none (rate 0).
    if (found && rate > 0)
        settings_.rate_found(to_std(connection_.port_name()), rate);
}

void port_row::on_line_chosen(bool rate_list)
{
    // The link's line may be set at any time while the port is open; the status line says
    // what the open port has now.
    const module_connection& link = connection_;
    switch (connection_.session().on_line_changed(rate_list)) {
    case main_session::line_change::port_closed:
        return;  // the opening sets the line
    case main_session::line_change::auto_at_next_opening:
        view_.show_status(with_arguments(in_language(TEXT_AUTO_AT_NEXT_OPENING, language_),
                                         {line_summary(link.line(), language_)}));
        return;
    case main_session::line_change::applied:
        break;
    }
    if (link.setup_missing() != 0)
        view_.show_status(with_arguments(in_language(TEXT_LINE_APPLIED_SHORTFALL, language_),
                                         {line_summary(link.line(), language_),
                                          line_parts_text(link.line(), link.setup_missing(), language_)}));
    else
        view_.show_status(with_arguments(in_language(TEXT_LINE_APPLIED, language_), {line_summary(link.line(), language_)}));
}

void port_row::refresh_port_items(bool with_devices)
{
    // Closed, the items show "COMn"; while the list is open, the items of the ports that exist
    // show their device and adapter, with the adapter's details as tooltip. The chosen port is
    // the model's position, whatever an item shows.
    auto* ports = controls_.get<QComboBox>(port_list);
    // (The network ports after them and the entry that adds one keep their texts.)
    for (int i = 0; i < std::min(ports->count(), PORT_COUNT); ++i) {
        ports->setItemText(i, qs(com_name(i + 1)));
        ports->setItemData(i, QVariant(), Qt::ToolTipRole);
    }
    if (!with_devices)
        return;
    // A COMn whose ports-folder link names a network port: "COM40  rfc2217 · cab3:7003".
    for (int n = 1; n <= PORT_COUNT; ++n) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(ports_directory() / com_name(n), ec).string();
        BILINGUAL_TEXT unused;
        if (const std::optional<NETWORK_PORT> net = ec ? std::nullopt : parse_network_port(target, unused))
            ports->setItemText(n - 1, qs(network_item_text(com_name(n), *net)));
    }
    for (const PORT_ENTRY& entry : survey_ports(ports_directory())) {
        if (entry.com < 1 || entry.com > ports->count())
            continue;
        ports->setItemText(entry.com - 1, qs(port_item_text(entry)));
        ports->setItemData(entry.com - 1, qs(port_item_tooltip(entry, language_)), Qt::ToolTipRole);
    }
    ports->view()->setMinimumWidth(ports->view()->sizeHintForColumn(0) +
                                   ports->view()->verticalScrollBar()->sizeHint().width());
}

void port_row::show_port_menu(const QPoint& at)
{
    auto* ports = controls_.get<QComboBox>(port_list);
    auto* menu = new QMenu(ports);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("port_menu"));
    const std::string port = chosen_port();
    QAction* bind = menu->addAction(port.empty() ? qs(in_language(MENU_BIND_NO_PORT, language_))
                                                 : qs(with_arguments(in_language(MENU_BIND_ADAPTER, language_), {port})));
    bind->setObjectName(QStringLiteral("bind_adapter"));
    bind->setEnabled(!port.empty());
    connect(bind, &QAction::triggered, this, &port_row::bind_chosen_port);
    QAction* add = menu->addAction(qs(in_language(MENU_ADD_NETWORK_PORT, language_)));
    add->setObjectName(QStringLiteral("add_network_port"));
    connect(add, &QAction::triggered, this, &port_row::add_network_port_asked);
    menu->popup(ports->mapToGlobal(at));
}

void port_row::bind_chosen_port()
{
    // The adapter at the chosen COMn now; the link follows it to any socket and number.
    const std::string port = chosen_port();
    if (port.empty()) {
        show_message(window_, qs(in_language(TEXT_CHOOSE_PORT, language_)));
        return;
    }
    const PORT_DEVICE resolved = resolve_port(port, ports_directory());
    std::error_code ec;
    if (resolved.device.empty() || !std::filesystem::exists(resolved.device, ec)) {
        const std::string title = resolved.device.empty() ? port : port + " (" + resolved.device + ")";
        show_message(window_, qs(with_arguments(in_language(TEXT_BIND_NO_DEVICE, language_), {title})));
        return;
    }
    USB_ADAPTER adapter;
    for (const PORT_ENTRY& entry : survey_ports(ports_directory()))
        if (entry.com == com_number(port))
            adapter = entry.adapter;
    const std::string target = bind_target(adapter);
    if (target.empty()) {
        show_message(window_, qs(bind_refusal_text(resolved.device.empty() ? port : resolved.device, language_)));
        return;
    }
    if (const int error = make_port_link(ports_directory(), com_number(port), target); error != 0) {
        const std::string link = (ports_directory() / port).string();
        show_message(window_, qs(with_arguments(in_language(TEXT_BIND_FAILED, language_), {link, errno_name(error)})));
        return;
    }
    view_.show_status(with_arguments(in_language(TEXT_BOUND, language_), {port, target}));
}

QMessageBox* port_row::show_diagnosis()
{
    // The cause and the one fix, in the window's language; the commands can be selected
    // and copied.
    const std::string report = doctor_report(connection_.diagnosis(), language_);
    QMessageBox* box = show_message(window_, qs(report));
    box->setObjectName(QStringLiteral("port_doctor_box"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return box;
}

std::string port_row::lost_port_title() const
{
    // The port as the user chose it, and the device it is at now (where it came back, else
    // the one that went away).
    const CSerialLink& link = connection_.serial_link();
    const QString device = link.port_is_open() ? link.device() : lost_device_;
    return to_std(device.isEmpty() || device == lost_port_ ? lost_port_ : lost_port_ + QStringLiteral(" (") + device + ')');
}

void port_row::on_port_lost()
{
    // The adapter or the far end has gone: the port is closed as the button closes it, the
    // doctor says why (naming the port as it was opened and the device that went), and what
    // comes back is watched for.
    const bool network = connection_.is_network();
    lost_port_ = connection_.port_name();
    lost_device_ = connection_.device();
    lost_adapter_ = network ? USB_ADAPTER{} : connection_.serial_link().adapter();
    lost_identity_ = connection_.session().identity_read();
    offered_ = false;
    close_port();
    loss_box_ = show_diagnosis();
    if (!network) {
        watch_.watch(qs(comeback_path(lost_adapter_, to_std(lost_device_))));
        return;
    }
    // A connection that ended: the same address is connected again (a server restarted, a
    // network back). The address names one server port; the module behind it is checked
    // once connected.
    view_.show_status(with_arguments(in_language(TEXT_NETWORK_RETRYING, language_), {lost_port_title()}));
    retry_.retry(lost_port_);
}

void port_row::on_adapter_back(const QString& path)
{
    // The doctor's word on the loss is out of date.
    if (loss_box_)
        loss_box_->done(QMessageBox::Ok);
    // Only the same adapter is opened again by itself: a name without a USB identity behind
    // it (a pseudo-terminal's number, a built-in port) may be taken by another device, and
    // with it another module that a save would then change.
    returned_path_ = path;
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(to_std(path), ec);
    if (!ec && same_adapter(lost_adapter_, adapter_of(device.string()))) {
        reopen_tries_ = 0;
        try_reopen();
        return;
    }
    offered_ = true;
    const std::string title = to_std(lost_port_) + " (" + (ec ? to_std(path) : device.string()) + ")";
    view_.show_status(with_arguments(in_language(TEXT_DEVICE_BACK, language_), {title}));
}

void port_row::on_connection_back()
{
    if (loss_box_)
        loss_box_->done(QMessageBox::Ok);
    opened_again();
}

void port_row::try_reopen()
{
    // The port opens where the adapter came back (its by-id name, else its device), not by
    // its COMn name again: that may not name it yet (a link made after the node appears) or
    // name another device by now (an unbound adapter back under another number). It keeps
    // its COMn name.
    // A node that has just appeared may refuse a moment longer (permissions not yet set,
    // a terminal not yet unlocked, a modem prober at it): a few tries at the watch's pace
    // before the doctor speaks. The same line as before: the link keeps the settings it
    // last set. Nothing is sent until the identity check.
    constexpr int REOPEN_TRIES = 8;
    CSerialLink& link = connection_.serial_link();
    if (link.port_is_open() || returned_path_.isEmpty())
        return;
    if (link.open_port(lost_port_, returned_path_) != 0) {
        if (++reopen_tries_ < REOPEN_TRIES) {
            reopen_timer_.start(CPortWatch::POLL_MS);
            return;
        }
        returned_path_.clear();
        connection_.session().on_port_open_failed();
        show_diagnosis();
        return;
    }
    returned_path_.clear();
    opened_again();
}

void port_row::opened_again()
{
    // Opened again after the loss, by itself or by the button: the module that was read
    // before must still be the one there.
    reopened_ = true;
    show_state();
    const std::string title = lost_port_title();
    if (!lost_identity_) {
        view_.show_status(with_arguments(
            in_language(connection_.is_network() ? TEXT_NETWORK_BACK : TEXT_PORT_BACK, language_), {title}));
        return;
    }
    view_.show_status(with_arguments(in_language(TEXT_PORT_BACK_CHECKING, language_), {title}));
    connection_.session().check_identity(*lost_identity_);
}

void port_row::identity_checked(identity_check outcome, const MODULE_IDENTITY& found)
{
    const std::string title = lost_port_title();
    auto identity_text = [this](const MODULE_IDENTITY& identity) {
        return with_arguments(in_language(TEXT_MODULE_IDENTITY, language_),
                              {identity.model, serial_no_text(identity.serial_no)});
    };
    switch (outcome) {
    case identity_check::same:
        view_.show_status(
            with_arguments(in_language(TEXT_SAME_MODULE_BACK, language_), {title, serial_no_text(found.serial_no)}));
        break;
    case identity_check::unanswered:
        view_.show_status(with_arguments(in_language(TEXT_MODULE_SILENT_BACK, language_), {title}));
        break;
    case identity_check::other: {
        // Nothing meant for the module read before may reach this one.
        const std::string before = lost_identity_ ? identity_text(*lost_identity_) : std::string();
        close_port();
        view_.show_status(
            with_arguments(in_language(TEXT_OTHER_MODULE_STATUS, language_), {title, serial_no_text(found.serial_no)}));
        QMessageBox* box = show_message(
            window_, qs(with_arguments(in_language(TEXT_OTHER_MODULE, language_), {title, identity_text(found), before})));
        box->setObjectName(QStringLiteral("other_module_box"));
        break;
    }
    }
    forget_lost_port();
}

void port_row::forget_lost_port()
{
    watch_.stop();
    retry_.stop();
    reopen_timer_.stop();
    offered_ = false;
    returned_path_.clear();
    lost_identity_.reset();
}

void port_row::on_port_chosen()
{
    auto* ports = controls_.get<QComboBox>(port_list);
    if (ports->currentIndex() == add_entry_index()) {
        add_network_port_asked();
        return;
    }
    last_port_index_ = ports->currentIndex();
    // Another port chosen: what came back at the lost one is no longer this row's business.
    if (!lost_port_.isEmpty() && qs(chosen_port()) != lost_port_ && !connection_.port_is_open())
        forget_lost_port();
}

void port_row::add_network_port_asked()
{
    // The list shows the port chosen before until a network port is added.
    row_.port_position = last_port_index_;
    render();
    auto* dialog = new network_port_dialog(language_, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        auto* list = controls_.get<QComboBox>(port_list);
        const int at = add_network_item(dialog->name());
        if (connection_.port_is_open())
            return;  // the open port stays chosen; the new one is in the list
        list->setCurrentIndex(at);
        on_port_chosen();
    });
    dialog->open();
}

}  // namespace corvel
