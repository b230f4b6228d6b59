#pragma once
// The text of what a peer sends (a reply of a service, the output of a program it runs): its
// bytes decoded once, by the charset they declare, before anything judges, parses or shows them.

#include "net/http_client.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ludrano::net {

// The bytes as text in the charset they declare: a byte-order mark first, then the charset of
// `content_type` (a Content-Type header), then an XML declaration or an HTML <meta> charset at
// their start; UTF-8 when they declare none or one Qt has no decoder for. Labels are read as a
// browser reads them: Latin-1 and ASCII as windows-1252, "utf-16" as little-endian, and an
// XML declaration or a <meta> that names UTF-16 in single bytes as UTF-8 (bytes that could be
// read to find it are no UTF-16).
// The byte-order mark is no part of the text. `fedele`, when given, tells whether every byte
// was valid in that charset (what was not is read as U+FFFD).
QString testo_ricevuto(const QByteArray& byte, QByteArrayView content_type = {}, bool* fedele = nullptr);

// The body of a reply, decoded by what it and its Content-Type declare.
QString testo_ricevuto(const RispostaHttp& r, bool* fedele = nullptr);

// The body of a reply that is a log (an ADIF report or file): in a charset other than UTF-8
// that it declares, else as a log file is read, so that a byte that is not UTF-8 never becomes
// U+FFFD and shifts the lengths after it.
QString log_ricevuto(const RispostaHttp& r);

} // namespace ludrano::net
