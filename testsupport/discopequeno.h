#pragma once

#include "processofilho.h"

#include <QString>
#include <QStringList>

// A small file system of the test's own, which the test fills, frees and makes read-only
// without root: the store's disk that fills up or cannot be written, for real.
//
// The test body runs in a child process of the test program (a test named ...Filho, which
// CTest does not list) that entered a user and a mount namespace of its own as its main began
// (before any thread). There it is the root of its namespace: it mounts a tmpfs of a few
// megabytes over a folder (DiscoPequeno), which nobody outside the child sees and which goes
// with it. A kernel that refuses user namespaces (or a container that forbids them) skips the
// test, saying why.
//
//   TEST(Caso, ConfigOnAFullDisk) {
//       const ProcessoFilho f = rodacomdisco(QStringLiteral("Caso.ConfigOnAFullDiskFilho"));
//       PULA_SEM_DISCO(f);
//       EXPECT_TRUE(filhopassou(f)) << f.impresso.toStdString();
//   }
//   TEST(Caso, ConfigOnAFullDiskFilho) {
//       PULA_FORA_DO_FILHO();
//       InstalacaoTeste inst;
//       DiscoPequeno disco(inst.pasta());
//       disco.enche();   // ... the write fails as on a full disk
//       disco.esvazia(); // ... and goes through once space returns
//   }
//
// Tests elsewhere may fail a write through the one writer's hook instead (defineganchoarquivo,
// platform/disco/arquivointeiro.h), which needs no child: quicker, but it stands in for the
// disk rather than being one.

// Runs the test `filtro` of this program again as such a child; it has five minutes.
ProcessoFilho rodacomdisco(const QString &filtro);
// Whether the child ran its one test to the end and it passed.
bool filhopassou(const ProcessoFilho &filho);
// Why the child could not have a disk of its own; empty when it could.
QString discorecusado(const ProcessoFilho &filho);
#define PULA_SEM_DISCO(filho)                                                                      \
    do {                                                                                           \
        if (const QString porque = discorecusado(filho); !porque.isEmpty())                        \
            GTEST_SKIP() << porque.toStdString();                                                  \
    } while (0)

// The main of every test program calls it first: in a child rodacomdisco started, it enters
// the namespaces (or notes why it could not).
void entranonamespacedodisco();
// Whether this process is such a child, and why it has no namespace when it has none.
bool filhocomdisco();
QString namespacerecusado();
// In the body: skips unless run by rodacomdisco, printing why a namespace was refused.
#define PULA_FORA_DO_FILHO()                                                                       \
    do {                                                                                           \
        if (!filhocomdisco()) GTEST_SKIP() << "runs as a child of its test";                       \
        if (const QString porque = namespacerecusado(); !porque.isEmpty())                         \
            GTEST_SKIP() << "DISCO-RECUSADO: " << porque.toStdString();                            \
    } while (0)

// A tmpfs of `tamanho` bytes over the folder `pasta`, holding copies of what the folder held,
// but the databases (*.fdb), which stay the disk's beneath (bound in): only the other files
// take its room, and a full disk never stops a database's write. Unmounted when destroyed
// (declare it after the installation whose folder it covers).
class DiscoPequeno
{
public:
    explicit DiscoPequeno(const QString &pasta, qint64 tamanho = 8 << 20);
    ~DiscoPequeno();
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;

    // Fills the disk, leaving `livres` bytes (a multiple of 4096) for the next file.
    void enche(qint64 livres = 0);
    // Frees what enche took.
    void esvazia();
    // Read-only, and writable again.
    void trava();
    void destrava();
    qint64 livres() const;

    const QString pasta;

private:
    QString m_original;
    QStringList m_ligados;
    qint64 m_tamanho;
};
