#pragma once

#include <QString>

#include <functional>

class LocationEngine;

// Recorded or piped device bytes: a file, or standard input. The bytes go
// to the engine in chunks through feedBytes(), which needs no event loop.
class StreamInput
{
public:
    StreamInput() = default;
    ~StreamInput();
    StreamInput(const StreamInput &) = delete;
    StreamInput &operator=(const StreamInput &) = delete;

    // Opens the file, or takes standard input when the path is empty; false
    // (with a message on standard error) when the file cannot be opened.
    bool open(const QString &path);

    // Feeds everything until the end of the input or until a termination
    // signal arrives (stopFd becomes readable). `afterRead` runs after the
    // engine has taken each read's bytes. False, with a message on standard
    // error, when reading fails.
    bool feed(LocationEngine &client, int stopFd, const std::function<void()> &afterRead = {});

private:
    int m_fd = -1;
    bool m_ownsFd = false;
    QString m_name;
};
