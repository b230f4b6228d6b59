/*
 * Looks up interface texts by key in a built-in table, in the current language. T finds the raw
 * text through an index built on first use, then fills its named placeholders; Tlist splits the
 * raw text at commas instead. The language code is shared state behind a read-write lock, so a
 * change affects later lookups, not strings already returned.
 */
#include "config.h"

#include <QHash>
#include <QReadWriteLock>

namespace ludrano {

namespace {

const Testo kTesti[] = {
#include "config_texts.inc"
};

struct Lingua {
    QReadWriteLock lock;
    QString code = QStringLiteral("IT");
};

Lingua& stato_lingua()
{
    static Lingua l;
    return l;
}

const QHash<QByteArray, const Testo*>& indice()
{
    static const QHash<QByteArray, const Testo*> idx = [] {
        QHash<QByteArray, const Testo*> h;
        h.reserve(std::size(kTesti));
        // If a key stood twice in the table, its last entry would win.
        for (const Testo& t : kTesti)
            h.insert(QByteArray(t.key), &t);
        return h;
    }();
    return idx;
}

// The raw text of a key for the current language, or the key itself.
QString testo_grezzo(const QByteArray& key)
{
    const Testo* t = indice().value(key, nullptr);
    if (!t)
        return QString::fromUtf8(key);
    // Only the exact code "EN" selects English; anything else, "en" included, gives Italian.
    return QString::fromUtf8(lingua() == u"EN" ? t->en : t->it);
}

// Makes one pass, so braces inside an inserted value are not filled again. With n = 5, "{n} of
// {m}" becomes "5 of {m}": an unknown name stays as written, and an unclosed '{' leaves the rest
// untouched.
QString riempi(QString text, Valori values)
{
    if (values.size() == 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const std::pair<const char*, QVariant>* found = nullptr;
        for (const auto& v : values)
            if (name == QLatin1String(v.first))
                found = &v;
        out += QStringView(text).mid(i, open - i);
        if (found)
            out += found->second.toString();
        else
            out += QStringView(text).mid(open, close - open + 1);
        i = close + 1;
    }
    out += QStringView(text).mid(i);
    return out;
}

} // namespace

const Testo* tabella_traduzioni(std::size_t* count)
{
    if (count)
        *count = std::size(kTesti);
    return kTesti;
}

QString lingua()
{
    Lingua& l = stato_lingua();
    QReadLocker r(&l.lock);
    return l.code;
}

void imposta_lingua(const QString& code)
{
    Lingua& l = stato_lingua();
    QWriteLocker w(&l.lock);
    l.code = code;
}

QString T(const char* key, Valori values)
{
    const QByteArray k(key);
    if (k == "nomi_mesi_it")
        return testo_grezzo(k);
    return riempi(testo_grezzo(k), values);
}

QString T(const QString& key, Valori values)
{
    return T(key.toUtf8().constData(), values);
}

QStringList Tlist(const char* key)
{
    return testo_grezzo(QByteArray(key)).split(u',');
}

} // namespace ludrano
