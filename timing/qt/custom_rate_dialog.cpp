#include "timing/qt/custom_rate_dialog.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "lang/added_texts.hpp"
#include "timing/qt/custom_rate_dialog_template.hpp"
#include "timing/bit_timing.hpp"
#include "kit/qt/enter_key.hpp"
#include "kit/qt/message_box.hpp"

namespace corvel {

using namespace custom_baud_controls;

custom_rate_dialog::custom_rate_dialog(QWidget* parent, interface_language language) : QDialog(parent), language_(language)
{
    setObjectName(QStringLiteral("custom_baud"));
    controls_ = build_dialog(this, CUSTOM_BAUD_TEMPLATE);
    auto* expected = controls_.get<QLineEdit>(expected_edit);
    connect(expected, &QLineEdit::textEdited, this, &custom_rate_dialog::on_expected_edited);
    connect(controls_.get<QLineEdit>(brp_edit), &QLineEdit::textChanged, this, [this] { recompute(); });
    for (int id : {sjw_list, tseg1_list, tseg2_list})
        connect(controls_.get<QComboBox>(id), &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    connect(controls_.get<QPushButton>(advanced_button), &QPushButton::clicked, this, &custom_rate_dialog::on_advanced);
    connect(controls_.get<QPushButton>(ok_button), &QPushButton::clicked, this, &custom_rate_dialog::on_ok);
    connect(controls_.get<QPushButton>(cancel_button), &QPushButton::clicked, this, &custom_rate_dialog::on_cancel);
    connect(controls_.get<QPushButton>(use_suggestion_button), &QPushButton::clicked, this, &custom_rate_dialog::on_use_suggestion);
    controls_.get<QLabel>(suggestion_label)->setWordWrap(true);
}

void custom_rate_dialog::open_dialog(const BIT_TIMING& stored)
{
    result_.reset();
    sjw_index = stored.sjw_index;
    tseg1_index = stored.tseg1_index;
    tseg2_index = stored.tseg2_index;
    brp = stored.brp == 0 ? 1 : stored.brp;
    filling_ = true;
    for (int id : {sjw_list, tseg1_list, tseg2_list}) {
        auto* list = controls_.get<QComboBox>(id);
        list->clear();
        const std::size_t count = id == tseg2_list ? TSEG2_LABEL_COUNT : SEGMENT_LABELS.size();
        for (std::size_t k = 0; k < count; ++k)
            list->addItem(qs(SEGMENT_LABELS[k]));
    }
    controls_.get<QComboBox>(sjw_list)->setCurrentIndex(sjw_index);
    controls_.get<QComboBox>(tseg1_list)->setCurrentIndex(tseg1_index);
    controls_.get<QComboBox>(tseg2_list)->setCurrentIndex(tseg2_index);
    controls_.get<QLineEdit>(brp_edit)->setText(qs(format_prescaler(brp)));
    // The wanted rate starts as the rate of the stored timing; filling it derives nothing.
    const std::optional<float> rate = bit_rate_kbps(sjw_index, tseg1_index, tseg2_index, brp);
    controls_.get<QLineEdit>(expected_edit)->setText(qs(format_expected_rate(rate)));
    for (int id : {brp_edit, tseg2_list, sjw_list, tseg1_list})
        controls_.widget(id)->setEnabled(false);

    setWindowTitle(qs(current_texts.button_custom_baud));
    controls_.apply_template_texts();
    controls_.get<QLabel>(sample_point_caption)->setText(qs(in_language(LABEL_SAMPLE_POINT, language_)));
    controls_.get<QPushButton>(use_suggestion_button)->setText(qs(in_language(BUTTON_USE_SUGGESTION, language_)));
    filling_ = false;
    recompute();
    open();
}

void custom_rate_dialog::read_segments()
{
    sjw_index = static_cast<std::uint8_t>(controls_.get<QComboBox>(sjw_list)->currentIndex());
    tseg1_index = static_cast<std::uint8_t>(controls_.get<QComboBox>(tseg1_list)->currentIndex());
    tseg2_index = static_cast<std::uint8_t>(controls_.get<QComboBox>(tseg2_list)->currentIndex());
}

void custom_rate_dialog::recompute()
{
    if (filling_)
        return;
    read_segments();
    // A prescaler outside 1..65535 has no rate to show.
    const std::int32_t prescaler = parse_prescaler(to_std(controls_.get<QLineEdit>(brp_edit)->text()));
    std::optional<float> rate;
    if (prescaler >= 1 && prescaler <= 0xFFFF)
        rate = bit_rate_kbps(sjw_index, tseg1_index, tseg2_index, static_cast<std::uint16_t>(prescaler));
    show_value(controls_.widget(actual_label), qs(format_dialog_rate(rate)), language_);
    show_value(controls_.widget(sample_point_label),
               qs(format_sample_point(sample_point({sjw_index, tseg1_index, tseg2_index, 0}))), language_);
    show_suggestion();
}

void custom_rate_dialog::show_suggestion()
{
    const float expected = parse_expected_rate(to_std(controls_.get<QLineEdit>(expected_edit)->text()));
    const BIT_TIMING segments{sjw_index, tseg1_index, tseg2_index, 0};
    suggestion_.reset();
    if (!segments_meet_rate(segments, expected))
        suggestion_ = suggest_timing(segments, static_cast<double>(expected));
    auto* label = controls_.get<QLabel>(suggestion_label);
    label->setVisible(suggestion_.has_value());
    controls_.widget(use_suggestion_button)->setVisible(suggestion_.has_value());
    if (!suggestion_)
        return;
    const BIT_TIMING& t = suggestion_->timing;
    label->setText(qs(with_arguments(
        in_language(suggestion_->highest ? TEXT_SUGGESTION_HIGHEST : TEXT_SUGGESTION, language_),
        {std::to_string(t.tseg1_index + 1), std::to_string(t.tseg2_index + 1), std::to_string(t.brp),
         format_dialog_rate(bit_rate_kbps(t)), format_sample_point(sample_point(t))})));
}

void custom_rate_dialog::on_expected_edited()
{
    // Only a change the user makes derives the prescaler from the wanted rate.
    read_segments();
    const float expected = parse_expected_rate(to_std(controls_.get<QLineEdit>(expected_edit)->text()));
    const std::optional<std::int32_t> prescaler = prescaler_for_rate(sjw_index, tseg1_index, tseg2_index, expected);
    // No prescaler at all (no number, or beyond 32 bits): an empty field, which reads as 0
    // and is refused by OK.
    controls_.get<QLineEdit>(brp_edit)->setText(prescaler ? qs(format_prescaler(*prescaler)) : QString());
    recompute();
}

void custom_rate_dialog::on_advanced()
{
    show_message(this, qs(current_texts.msg_advanced_help), qs(current_texts.caption_prompt), {},
                 [this] { enable_advanced(); });
}

void custom_rate_dialog::enable_advanced()
{
    // The first segment keeps the value the dialog opened with.
    for (int id : {brp_edit, tseg2_list, tseg1_list})
        controls_.widget(id)->setEnabled(true);
}

void custom_rate_dialog::on_use_suggestion()
{
    if (!suggestion_)
        return;
    const BIT_TIMING t = suggestion_->timing;  // the changes below recompute the suggestion
    controls_.get<QComboBox>(tseg1_list)->setCurrentIndex(t.tseg1_index);
    controls_.get<QComboBox>(tseg2_list)->setCurrentIndex(t.tseg2_index);
    controls_.get<QLineEdit>(brp_edit)->setText(qs(format_prescaler(t.brp)));
    enable_advanced();
    recompute();
}

void custom_rate_dialog::on_ok()
{
    read_segments();
    const std::int32_t prescaler = parse_prescaler(to_std(controls_.get<QLineEdit>(brp_edit)->text()));
    if (!prescaler_in_range(prescaler)) {
        show_message(this, qs(current_texts.msg_unsupported_baud), qs(current_texts.caption_prompt));
        return;
    }
    brp = static_cast<std::uint16_t>(prescaler);
    result_ = BIT_TIMING{sjw_index, tseg1_index, tseg2_index, brp};
    done(QDialog::Accepted);
}

void custom_rate_dialog::on_cancel()
{
    result_.reset();
    done(QDialog::Rejected);
}

void custom_rate_dialog::reject() { on_cancel(); }

void custom_rate_dialog::keyPressEvent(QKeyEvent* event)
{
    // Enter stores nothing: only OK does. Escape cancels.
    if (is_enter_key(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace corvel
