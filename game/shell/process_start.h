// What the process sets up before anything else: standard streams that are
// open, and writes that fail rather than end the game.
#pragma once

namespace Vesk {

// Opens /dev/null on each of the standard streams (descriptors 0 to 2) that
// is closed, as some launchers and service managers start a program: the
// first files and sockets the game opens (the display connection among them)
// would otherwise take those numbers, and every line it prints would go into
// them. Call before anything opens a file or a socket.
void OpenClosedStandardStreams();

// Ignores SIGPIPE and SIGXFSZ: a write to a pipe whose reader has gone (a
// launcher's log that has ended) or past the file-size limit then fails with
// EPIPE or EFBIG, which the writer handles (a line to standard error is
// dropped; a save says that it failed), instead of ending the game.
void IgnoreWriteFailureSignals();

// Both of the above, in that order: the first thing the program does.
void PrepareProcess();

}  // namespace Vesk
