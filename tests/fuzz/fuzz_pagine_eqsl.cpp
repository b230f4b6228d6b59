// eQSL's pages on any bytes: the import page's counts come in pairs and lead the message, and a
// page that says Error is no success;
// the inbox page either names a file on eQSL's own site or ends the download with a message.

#include "net/downloaders.h"
#include "net/uploaders.h"
#include "fuzz_comune.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

using namespace ludrano;
using namespace ludrano::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    static const QString kSito = QStringLiteral("https://www.eqsl.cc");
    static const EqslDownloader downloader(QStringLiteral("qa9xyz"), QStringLiteral("segreta"), {}, kSito);
    const QString pagina = QString::fromUtf8(fuzz::byte(dati, n));

    const EsitoEqsl importato = EqslUploader::leggi_pagina(pagina);
    fuzz::verifica(importato.aggiunti.has_value() == importato.totale.has_value(), "one count without the other");
    if (importato.aggiunti) {
        fuzz::verifica(importato.msg.startsWith(u"Result: "), "the counts do not lead the message");
        // The counts decide, unless the page says Error: then it is never a success.
        const QStringList righe = importato.msg.split(u'\n');
        const bool errore = std::any_of(righe.begin(), righe.end(), [](const QString& r) {
            return r.startsWith(u"error", Qt::CaseInsensitive);
        });
        fuzz::verifica(importato.ok == (!errore && (*importato.aggiunti > 0 || *importato.totale == 0)),
                       "counts, errors and outcome disagree");
    }

    const EqslDownloader::LetturaInbox inbox = downloader.leggi_inbox(pagina);
    if (!inbox.link.isEmpty()) {
        const QUrl url(inbox.link);
        fuzz::verifica(url.isValid() && url.scheme() == u"https" && url.host() == u"www.eqsl.cc" && url.port() == -1,
                       "the inbox page leads off eQSL's site");
    } else {
        fuzz::verifica(!inbox.esito.msg.isEmpty(), "an inbox outcome without a message");
        fuzz::verifica(!inbox.esito.ok || inbox.esito.msg == u"NO_QSO", "an inbox success without a file");
    }
    return 0;
}
