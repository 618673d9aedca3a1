#pragma once

#include <QString>

#include <stdexcept>

// A file could not be created, read or written. The message names the file
// and what failed; it never holds the file's content.
class IOException : public std::runtime_error {
public:
    explicit IOException(const QString& message) : std::runtime_error(message.toStdString()) {}
};
