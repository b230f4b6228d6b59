/*
 * Offers the two page formats in a list and passes each change on through formato_cambiato,
 * without waiting for OK. OK therefore only closes the window, and closing it another way does not
 * take a choice back.
 */
#include "gui/dialogs/formato_pdf.h"
#include "gui/tasti_finestra.h"

#include "config.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

FormatoPdfDialog::FormatoPdfDialog(QWidget* parent, const QString& formato) : QDialog(parent)
{
    setObjectName(QStringLiteral("formato_pdf"));
    setWindowTitle(QStringLiteral("Formato pagina PDF"));
    setModal(true);
    setFixedSize(280, 160);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(T("dv_formato_pagina"), this));
    m_scelta = new QComboBox(this);
    m_scelta->setObjectName(QStringLiteral("scelta_formato"));
    m_scelta->setFixedWidth(160);
    m_scelta->addItems({QStringLiteral("A4"), QStringLiteral("US Letter")});
    // Any text other than "US Letter" selects A4. The index is set before the signal is connected,
    // so showing the current format is not announced as a new choice.
    m_scelta->setCurrentIndex(formato == u"US Letter" ? 1 : 0);
    lay->addWidget(m_scelta, 0, Qt::AlignHCenter);
    connect(m_scelta, &QComboBox::currentTextChanged, this, &FormatoPdfDialog::formato_cambiato);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setFixedWidth(80);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignHCenter);
    solo_principale_predefinito(this, "ok");
}

QString FormatoPdfDialog::formato() const
{
    return m_scelta->currentText();
}

} // namespace ludrano
