// The record of every language-dependent text of the interface, and the two languages.
//
// One global record, current_texts, holds the texts of the current language; windows read
// an entry by name at the moment they show it and keep no copies. fill_chinese and
// fill_english overwrite every entry, so after a fill no text of the other language is left.
// The names of the filter types are the filter type table's (protocol/code_tables.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvel {

// The two languages of the interface.
enum class interface_language { chinese, english };

// The language a value of the settings file names: one that begins with "c" is Chinese,
// anything else (the empty value too) English; and the value that names a language, "c" or
// "e".
interface_language language_of_setting(std::string_view value);
std::string_view setting_of_language(interface_language language);

// The program's version, shown at the end of the main window's caption: "V" and the
// project's version (CMakeLists.txt).
inline constexpr std::string_view version_text = "V" CORVEL_VERSION;

// The application's name: the caption of message boxes that have none of their own.
inline constexpr std::string_view application_name = "Corvel_cfg";

// The 176 texts of lang in declaration order. Entries marked unread are assigned by both
// fills but shown by no window (they stay empty).
#define CORVEL_LANG_MEMBERS(TEXT) \
    TEXT(menu_device)                                 \
    TEXT(menu_language)                               \
    TEXT(menu_english)                                \
    TEXT(menu_chinese)                   /* unread */ \
    TEXT(menu_about)                                  \
    TEXT(device_list)                    /* unread */ \
    TEXT(device_ip)                      /* unread */ \
    TEXT(device_name)                    /* unread */ \
    TEXT(device_mac)                     /* unread */ \
    TEXT(label_firmware_version)                      \
    TEXT(search_device)                  /* unread */ \
    TEXT(select_subnet)                  /* unread */ \
    TEXT(broadcast_search)               /* unread */ \
    TEXT(button_restart)                              \
    TEXT(button_factory_reset)                        \
    TEXT(menu_upgrade)                                \
    TEXT(ip_type)                        /* unread */ \
    TEXT(static_ip)                      /* unread */ \
    TEXT(dhcp_ip)                        /* unread */ \
    TEXT(device_settings)                /* unread */ \
    TEXT(ip_address)                     /* unread */ \
    TEXT(subnet_mask)                    /* unread */ \
    TEXT(gateway)                        /* unread */ \
    TEXT(mac_address)                    /* unread */ \
    TEXT(dns_server)                     /* unread */ \
    TEXT(user_name)                      /* unread */ \
    TEXT(password_label)                 /* unread */ \
    TEXT(port_settings)                  /* unread */ \
    TEXT(port_enable)                    /* unread */ \
    TEXT(port_select)                    /* unread */ \
    TEXT(serial_mode)                    /* unread */ \
    TEXT(label_baud)                                  \
    TEXT(label_parity)                                \
    TEXT(label_data_bits)                             \
    TEXT(label_stop_bits)                             \
    TEXT(work_mode)                      /* unread */ \
    TEXT(remote_ip)                      /* unread */ \
    TEXT(remote_port)                    /* unread */ \
    TEXT(local_port)                     /* unread */ \
    TEXT(modbus_tcp_rtu)                 /* unread */ \
    TEXT(save_config)                    /* unread */ \
    TEXT(upgrade_target)                 /* unread */ \
    TEXT(upgrade_label_firmware)                      \
    TEXT(upgrade_browse)                 /* unread */ \
    TEXT(upgrade_button_start)                        \
    TEXT(open_file_first)                /* unread */ \
    TEXT(cannot_open_file)               /* unread */ \
    TEXT(file_too_big)                   /* unread */ \
    TEXT(caption_info)                   /* unread */ \
    TEXT(broadcast_address)              /* unread */ \
    TEXT(button_ok)                                   \
    TEXT(button_cancel)                               \
    TEXT(caption_about)                  /* unread */ \
    TEXT(about_rights)                   /* unread */ \
    TEXT(search_timeout)                 /* unread */ \
    TEXT(searching)                      /* unread */ \
    TEXT(search_port)                    /* unread */ \
    TEXT(search_done)                    /* unread */ \
    TEXT(select_device)                  /* unread */ \
    TEXT(sending_config)                 /* unread */ \
    TEXT(config_done)                    /* unread */ \
    TEXT(search_ip)                      /* unread */ \
    TEXT(network_adapter)                /* unread */ \
    TEXT(default_adapter)                /* unread */ \
    TEXT(title)                                       \
    TEXT(heartbeat_data)                 /* unread */ \
    TEXT(heartbeat_interval)             /* unread */ \
    TEXT(one_click_setting)              /* unread */ \
    TEXT(export_profile)                              \
    TEXT(import_profile)                              \
    TEXT(bad_profile)                                 \
    TEXT(port_count_mismatch)            /* unread */ \
    TEXT(broadcast_filter)               /* unread */ \
    TEXT(broadcast_filter_on)            /* unread */ \
    TEXT(label_port)                                  \
    TEXT(operation_guide)                /* unread */ \
    TEXT(short_connection)               /* unread */ \
    TEXT(long_connection)                /* unread */ \
    TEXT(register_once)                  /* unread */ \
    TEXT(register_every_packet)          /* unread */ \
    TEXT(register_both)                  /* unread */ \
    TEXT(heartbeat_to_server)            /* unread */ \
    TEXT(heartbeat_to_serial)            /* unread */ \
    TEXT(label_model)                                 \
    TEXT(group_device_info)                           \
    TEXT(work_mode_params)               /* unread */ \
    TEXT(mode_network)                   /* unread */ \
    TEXT(mode_sms)                       /* unread */ \
    TEXT(status_info)                    /* unread */ \
    TEXT(device_control)                 /* unread */ \
    TEXT(button_read_params)                          \
    TEXT(button_save_params)                          \
    TEXT(button_open_port)                            \
    TEXT(button_close_port)                           \
    TEXT(button_send)                                 \
    TEXT(receive)                        /* unread */ \
    TEXT(server)                         /* unread */ \
    TEXT(address_port)                   /* unread */ \
    TEXT(connection_type)                /* unread */ \
    TEXT(heartbeat_packet)               /* unread */ \
    TEXT(heartbeat_type)                 /* unread */ \
    TEXT(heartbeat_time)                 /* unread */ \
    TEXT(register_packet)                /* unread */ \
    TEXT(register_type)                  /* unread */ \
    TEXT(register_data)                  /* unread */ \
    TEXT(cloud_server)                   /* unread */ \
    TEXT(device_id)                      /* unread */ \
    TEXT(msg_port_opened)                             \
    TEXT(msg_port_unavailable)                        \
    TEXT(msg_port_not_open)                           \
    TEXT(msg_probe_success)                           \
    TEXT(msg_probe_failed)                            \
    TEXT(msg_probing)                                 \
    TEXT(msg_save_ok)                                 \
    TEXT(msg_read_ok)                                 \
    TEXT(msg_restart_ok)                              \
    TEXT(msg_reset_ok)                                \
    TEXT(msg_save_failed)                             \
    TEXT(msg_read_failed)                             \
    TEXT(msg_restart_failed)                          \
    TEXT(msg_reset_failed)                            \
    TEXT(upgrade_button_exit)                         \
    TEXT(msg_upgrade_ok)                              \
    TEXT(msg_upgrade_failed)                          \
    TEXT(clear_display)                  /* unread */ \
    TEXT(button_clear)                                \
    TEXT(phone_number)                   /* unread */ \
    TEXT(user_data)                      /* unread */ \
    TEXT(group_serial)                                \
    TEXT(group_can)                                   \
    TEXT(group_conversion)                            \
    TEXT(label_register)                              \
    TEXT(label_frame_type)                            \
    TEXT(button_custom_baud)                          \
    TEXT(item_custom_baud)                            \
    TEXT(column_number)                               \
    TEXT(column_type)                                 \
    TEXT(column_acceptance)                           \
    TEXT(column_mask)                                 \
    TEXT(button_add)                                  \
    TEXT(button_modify)                               \
    TEXT(button_delete)                               \
    TEXT(msg_standard_range)                          \
    TEXT(msg_extended_range)                          \
    TEXT(msg_filter_limit)                            \
    TEXT(item_standard)                               \
    TEXT(item_extended)                               \
    TEXT(label_conversion_mode)                       \
    TEXT(label_conversion_direction)                  \
    TEXT(group_id_position)                           \
    TEXT(label_id_length)                             \
    TEXT(label_id_offset)                             \
    TEXT(check_frame_info)                            \
    TEXT(check_frame_id)                              \
    TEXT(item_mode_transparent)                       \
    TEXT(item_mode_transparent_id)                    \
    TEXT(item_mode_format)                            \
    TEXT(item_mode_modbus)                            \
    TEXT(item_mode_head_tail)                         \
    TEXT(item_direction_both)                         \
    TEXT(item_direction_serial_to_can)                \
    TEXT(item_direction_can_to_serial)                \
    TEXT(label_expected_baud)                         \
    TEXT(button_advanced)                             \
    TEXT(msg_advanced_help)                           \
    TEXT(label_baud_formula)                          \
    TEXT(label_sjw)                                   \
    TEXT(label_tseg1)                                 \
    TEXT(label_tseg2)                                 \
    TEXT(label_brp)                                   \
    TEXT(label_actual_baud)                           \
    TEXT(msg_unsupported_baud)                        \
    TEXT(caption_prompt)                              \
    TEXT(msg_select_file)                             \
    TEXT(msg_open_file_failed)                        \
    TEXT(msg_upgrade_mode)

class lang {
public:
#define CORVEL_LANG_DECLARE_TEXT(name) std::string name;
    CORVEL_LANG_MEMBERS(CORVEL_LANG_DECLARE_TEXT)
#undef CORVEL_LANG_DECLARE_TEXT
    // The language of the texts (the last fill's), for texts beyond the record
    // (lang/added_texts) shown beside them.
    interface_language language = interface_language::chinese;

    lang() = default;
    lang(const lang&) = default;
    lang(lang&&) = default;
    lang& operator=(const lang&) = default;
    lang& operator=(lang&&) = default;
    virtual ~lang() = default;

    // Overwrite every text of target with the Simplified Chinese / English set, and title
    // with the language's caption followed by version_text.
    static void fill_chinese(lang& target);
    static void fill_english(lang& target);
    static void fill(lang& target, interface_language language);

    // One entry's text in `language`, whatever language the record holds now: what a fill of
    // that language puts there (empty for an entry no window shows).
    static std::string text_in(std::string lang::*entry, interface_language language);

    // The 176 text members, in declaration order, with their names.
    struct TEXT_ENTRY {
        std::string_view name;
        std::string lang::*text;
    };
    static std::span<const TEXT_ENTRY> text_entries();
};


// The one record of the current texts: empty until the main window's start-up fills it.
extern lang current_texts;

}  // namespace corvel
