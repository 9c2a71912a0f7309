// The console's saved sends: a short list of named texts, each with its hexadecimal mode and
// its checksum, that the user adds from the send box, renames, deletes and reorders, and
// sends with a double-click or a key. The settings file keeps them (app/settings:
// SAVED_SEND, in a section of their own); this is the list's rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "window/send_checksum.hpp"

namespace corvel {

// A new saved send's name: the text itself, cut to this many characters with "…" after it.
inline constexpr std::size_t SAVED_SEND_SUGGESTED_NAME = 24;

class saved_sends {
public:
    // The list as the settings file gave it (cut to SAVED_SENDS_LIMIT, names and texts to
    // their limits).
    void assign(std::vector<SAVED_SEND> sends);
    const std::vector<SAVED_SEND>& sends() const { return sends_; }
    std::size_t size() const { return sends_.size(); }
    bool full() const { return sends_.size() >= SAVED_SENDS_LIMIT; }

    // Adds the send box's text (UTF-8) with its mode and checksum at the end, named after the
    // text; gives its position, or nothing when the text is empty or the list is full.
    std::optional<std::size_t> add(std::string_view text, bool hex, send_checksum checksum);
    // Renames the send at `index`; an empty name (blanks only) keeps the old one. False when
    // nothing changed.
    bool rename(std::size_t index, std::string_view name);
    // Removes the send at `index`; false when there is none.
    bool remove(std::size_t index);
    // Moves the send at `index` one place up (-1) or down (+1); gives its new position, or
    // nothing when it cannot move that way.
    std::optional<std::size_t> move(std::size_t index, int step);

private:
    std::vector<SAVED_SEND> sends_;
};

// The checksum a saved send names; none for a word that names no checksum.
send_checksum checksum_of_saved(const SAVED_SEND& send);

}  // namespace corvel
