#pragma once
// Private temporary folders for copies of the operator's data (a logbook being imported, a
// workbook being written). Each is removed when its owner ends, and a start of the program
// removes those that a killed run left behind.

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace ludrano {

class CartellaPrivata {
public:
    // `uso` names what the folder holds ("import-db", "excel"); it becomes part of its name.
    explicit CartellaPrivata(const QString& uso);
    ~CartellaPrivata();
    CartellaPrivata(const CartellaPrivata&) = delete;
    CartellaPrivata& operator=(const CartellaPrivata&) = delete;

    bool isValid() const { return m_valida; }
    QString errorString() const { return m_errore; }
    QString path() const { return m_cartella.path(); }
    QString filePath(const QString& nome) const { return m_cartella.filePath(nome); }

private:
    QTemporaryDir m_cartella;
    std::unique_ptr<QLockFile> m_blocco; // held while the folder is in use
    bool m_valida = false;
    QString m_errore;
};

// Removes the private folders of the temporary folder whose program no longer runs, and
// returns how many it removed. Folders of a program still running are left alone.
int rimuovi_cartelle_orfane();

} // namespace ludrano
