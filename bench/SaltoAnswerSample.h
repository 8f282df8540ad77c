#pragma once

#include <QByteArray>

// Builds a synthetic "SaltoDBUserList.Read" answer that looks like what the SALTO server sends:
// one element per line, two-space indentation, plausible German user data (some with umlauts).
// The result is UTF-8 with a byte-order mark and CRLF line breaks, i.e. the same bytes as the copy
// the client writes to disk before loading it. The same seed always yields the same bytes, so
// figures from different runs stay comparable.
QByteArray BuildUserListAnswer(int AUserCount, unsigned ASeed = 20260131u);
