// Closes that wait for their output to go out, across every link of the program (serial and
// network alike), and the loop a program's end runs until none waits: the last bytes queued
// (the last repeat of a request nobody answered) reach the line before the program goes.
// Everything runs on the user-interface thread.
#pragma once

namespace corvel::link_closes {

// A link's close starts waiting for its output; ended() when that close is over.
void begun();
void ended();
// Runs the event loop until no close waits; returns at once when none does.
void finish();

}  // namespace corvel::link_closes
