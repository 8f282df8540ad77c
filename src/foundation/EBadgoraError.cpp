/*
 * Keeps the message twice: as UTF-8 for what(), as QString for Message().
 */
#include "foundation/EBadgoraError.h"

EBadgoraError::EBadgoraError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()), FcMessage(AMessage) {}
