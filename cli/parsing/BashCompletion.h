#pragma once

#include <QString>

// The bash completion of quorvan-cli, written from its declaration of commands and options: the program's options
// before the command, the commands, each command's options, the values of an option that has a choice of them,
// and files where a command or an option takes a file, but the programming runs' logs where a command takes dumps.
QString BashCompletionScript();
