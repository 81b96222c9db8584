#pragma once

// The engine and the link layer write their debug output through Qt's
// message functions, meant for a developer at the station. A command-line
// tool keeps them off unless asked (--verbose): its own messages are the
// ones a user acts on. Whatever does get through carries the program's
// name, so every line on standard error says where it came from.
void installToolMessageHandler(bool verbose);
