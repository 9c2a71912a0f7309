#include "window/qt/port_row.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include "kit/qt/pictures.hpp"
#include "lang/added_texts.hpp"
#include "protocol/device_params.hpp"
#include "protocol/line_shortfall.hpp"
#include "protocol/port_names.hpp"
#include "window/qt/main_window_template.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// Selects position `index`, or nothing when it lies outside the list.
void select_position(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

port_row::port_row(const built_dialog& controls, module_connection& connection, main_view& view)
    : controls_(controls), connection_(connection), view_(view)
{
    connect(controls_.get<QPushButton>(open_close_button), &QPushButton::clicked, this, &port_row::on_open_close);
    auto* ports = static_cast<CDropList*>(controls_.get<QComboBox>(port_list));
    connect(ports, &CDropList::popup_about_to_show, this, [this] { refresh_port_items(true); });
    connect(ports, &CDropList::popup_hidden, this, [this] { refresh_port_items(false); });
    connect(&connection_, &module_connection::port_lost, this, &port_row::on_port_lost);
}

void port_row::fill_lists()
{
    auto* ports = controls_.get<QComboBox>(port_list);
    for (int n = 1; n <= PORT_COUNT; ++n)
        ports->addItem(qs(com_name(n)), qs(com_name(n)));  // the item's own name, whatever its text shows
    auto* rates = controls_.get<QComboBox>(baud_list);
    rates->addItem(QStringLiteral("AUTO"));  // the probe finds the rate
    for (const std::uint32_t rate : UART_RATES)
        rates->addItem(QString::number(rate));
    for (const char* item : {"NONE", "ODD", "EVEN"})
        controls_.get<QComboBox>(parity_list)->addItem(QString::fromLatin1(item));
    for (const char* item : {"7", "8"})
        controls_.get<QComboBox>(data_bits_list)->addItem(QString::fromLatin1(item));
    for (const char* item : {"1", "1.5", "2"})
        controls_.get<QComboBox>(stop_bits_list)->addItem(QString::fromLatin1(item));
}

void port_row::apply_settings(const SETTINGS& settings)
{
    select_position(controls_.get<QComboBox>(port_list), settings.serial);
    select_position(controls_.get<QComboBox>(baud_list), settings.bitrate);
    select_position(controls_.get<QComboBox>(parity_list), settings.check);
    select_position(controls_.get<QComboBox>(data_bits_list), settings.len);
    select_position(controls_.get<QComboBox>(stop_bits_list), settings.stop);
}

void port_row::store_settings(SETTINGS& settings) const
{
    settings.serial = controls_.get<QComboBox>(port_list)->currentIndex();
    settings.bitrate = controls_.get<QComboBox>(baud_list)->currentIndex();
    settings.check = controls_.get<QComboBox>(parity_list)->currentIndex();
    settings.len = controls_.get<QComboBox>(data_bits_list)->currentIndex();
    settings.stop = controls_.get<QComboBox>(stop_bits_list)->currentIndex();
}

void port_row::retranslate(interface_language language)
{
    language_ = language;
    show_state();
}

PC_LINE port_row::pc_line() const
{
    return pc_line_of_lists(controls_.get<QComboBox>(baud_list)->currentIndex(),
                            controls_.get<QComboBox>(parity_list)->currentIndex(),
                            controls_.get<QComboBox>(data_bits_list)->currentIndex(),
                            controls_.get<QComboBox>(stop_bits_list)->currentIndex());
}

void port_row::on_open_close()
{
    CSerialLink& link = connection_.serial_link();
    main_session& session = connection_.session();
    if (link.port_is_open()) {
        close_port();
        return;
    }
    if (link.open_port(controls_.get<QComboBox>(port_list)->currentData().toString()) != 0) {
        session.on_port_open_failed();
        controls_.widget(status_line)->setToolTip(link.error_text());
        return;
    }
    session.on_port_opened();
    show_state();
    // What the platform cannot set (Linux has no 1.5 stop bits) is not passed over in silence.
    if (link.setup_missing() != 0 && !pc_line().auto_baud)
        view_.show_status(with_arguments(in_language(TEXT_LINE_SHORTFALL, language_),
                                         {line_parts_text(link.line(), link.setup_missing(), language_)}));
}

void port_row::close_port()
{
    connection_.session().on_port_closing();
    connection_.serial_link().close_port();
    show_state();
    controls_.widget(open_close_button)->setEnabled(true);
}

void port_row::show_state()
{
    const bool open = connection_.serial_link().port_is_open();
    auto* button = controls_.get<QPushButton>(open_close_button);
    const picture shown = open ? picture::port_open : picture::port_closed;
    button->setIcon(picture_icon(shown));
    button->setIconSize(picture_size(shown));
    button->setText(qs(open ? current_texts.button_close_port : current_texts.button_open_port));
}

void port_row::refresh_port_items(bool with_devices)
{
    // The item's own name (its data) stays "COMn"; while the list is open, items whose
    // device exists show it beside the name.
    auto* ports = controls_.get<QComboBox>(port_list);
    const std::filesystem::path ports_dir = ports_directory();
    for (int i = 0; i < ports->count(); ++i)
        ports->setItemText(i, qs(with_devices ? port_list_text(i + 1, ports_dir) : com_name(i + 1)));
    if (with_devices)
        ports->view()->setMinimumWidth(ports->view()->sizeHintForColumn(0) +
                                       ports->view()->verticalScrollBar()->sizeHint().width());
}

void port_row::on_port_lost(const QString& reason)
{
    // The adapter or the far end has gone: the port is closed as the button closes it, and
    // the user is told why and what to do.
    close_port();
    view_.message_box(with_arguments(in_language(TEXT_PORT_LOST, language_), {to_std(reason)}), box_caption::application);
}

}  // namespace corvel
