#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the system: an unexpected failure that ends the current action
// and reaches the application's general error display with its German message.
class EBadgoraError : public std::runtime_error {
public:
    explicit EBadgoraError(const QString &AMessage);
    const QString &Message() const { return FcMessage; }

private:
    QString FcMessage;
};
