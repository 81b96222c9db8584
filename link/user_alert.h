#pragma once

#include <QString>
#include <functional>

// Modal notices that the engine must show to the user (a port that will not
// open, a log file that cannot be created). The engine has no widgets, so it
// reports through this hook: the station installs a handler that shows a
// modal message box; without one the notice goes to the debug output.
// One handler per process: a process has one user interface, and a modal
// notice blocks all of it, whichever engine raised it.
enum class AlertKind { Warning, Critical };

struct UserAlert
{
    AlertKind kind;
    QString title;
    QString text;
    QString button; // empty: the toolkit's OK button
};

using UserAlertHandler = std::function<void(const UserAlert &)>;

// Installs the handler; returns the previous one.
UserAlertHandler setUserAlertHandler(UserAlertHandler handler);

// Shows the alert through the installed handler (blocking while it is shown).
void showUserAlert(const UserAlert &alert);
