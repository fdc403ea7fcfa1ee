#ifndef ZIRADIZI_CORE_HANDED_ARGUMENTS_H
#define ZIRADIZI_CORE_HANDED_ARGUMENTS_H

// The secret words of the arguments of an installer that this one starts
// (a self-upgrade restart, the switch to a newer cached build, the web
// interface of "--service-mode"), handed to it in its environment.
//
// A command line is every local user's to read in /proc/PID/cmdline, from
// the first moment of the process; its environment only its owner's
// (/proc/PID/environ, mode 0400). So the started installer gets its
// arguments as the log shows them, each secret word masked, and the real
// word of each masked place in the variable "ZIRADIZI_ARGUMENT_<place>"
// (place 0 is the program's path). As it starts it puts them back into its
// arguments and takes the variables out of its environment, so that no
// command it starts inherits them.
//
// The masking is the caller's (the options know which words are secret):
// `shown` is the vector `words` masked word by word, of the same length.

#include <string>
#include <vector>

// The prefix of the variables; the place follows in decimal.
inline constexpr char kHandedArgumentPrefix[] = "ZIRADIZI_ARGUMENT_";

// Puts the handed-argument variables of `words` and `shown` into the
// process's environment (any set before go first), for the program that
// this one starts next with the arguments `shown`: by exec, which ends this
// program, or through a shell that inherits the environment, after which
// withdrawHandedArguments takes them out again. Not while another thread
// reads the environment.
void setHandedArguments(const std::vector<std::string>& words,
                        const std::vector<std::string>& shown);
void withdrawHandedArguments();

// How the caller masks an argument vector word by word.
using ArgumentMask = std::vector<std::string> (*)(const std::vector<std::string>&);

// The arguments this program was started with (`received`), with each word
// handed over in the environment put back at its place: only where `mask`
// of the result shows the received word there, so that a handed word can
// only stand where its masked form was given (a stray variable changes
// nothing). Every handed-argument variable leaves the environment, its
// value overwritten in place first (take_env_secret), whatever it held. Run
// it first thing, before any other thread exists.
std::vector<std::string> takeHandedArguments(const std::vector<std::string>& received,
                                             ArgumentMask mask);

#endif
