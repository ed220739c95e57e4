#include "modelos.h"

#include "catalogo.h"
#include "core/criabanco.h"
#include "core/erros.h"
#include "core/ugeral.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ibase.h>
#include <stdexcept>

namespace schema {

namespace {

// Past this many format versions a table is near Firebird's limit of 255 and the next few
// upgrades of a store would fail on it: the template is then rebuilt through a backup.
constexpr int limiteformatos = 200;

QString textostatus(const ISC_STATUS *status)
{
    QString texto;
    char buf[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p))
        texto += QString::fromLocal8Bit(buf) + ' ';
    return texto.trimmed();
}

void apontafirebird(TConexao &c, const QString &arquivo)
{
    c.limpaParams();
    c.setParam("DriverID", "FB");
    c.setParam("User_name", "SYSDBA");
    c.setParam("Password", senhaadministrador());
    c.setParam("Database", arquivo);
}

// Restores the file from its own backup: same schema and data, every table back to one format.
void restaura(const QString &arquivo)
{
    const QString copia = arquivo + ".fbk";
    const QString novo = arquivo + ".novo";
    auto gbak = [](const QStringList &args) {
        QProcess p;
        p.start("gbak", QStringList{"-user", "SYSDBA", "-password", senhaadministrador()} + args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            throw std::runtime_error(("gbak falhou: " + p.readAllStandardError()).toStdString());
    };
    QFile::remove(copia);
    QFile::remove(novo);
    gbak({"-b", "-g", arquivo, copia});
    gbak({"-c", copia, novo});
    QFile::remove(copia);
    QFile::remove(arquivo);
    QFile::rename(novo, arquivo);
}

QString fotos()
{
    return fotocatalogo(geral->conexao) + fotocatalogo(geral->trafego) + fotocatalogo(geral->notas);
}

} // namespace

void defineescritaforcada(const QString &arquivo, bool forcada)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    const QByteArray usuario = "SYSDBA";
    const QByteArray senha = senhaadministrador().toUtf8();
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    dpb += char(isc_dpb_user_name);
    dpb += char(usuario.size());
    dpb += usuario;
    dpb += char(isc_dpb_password);
    dpb += char(senha.size());
    dpb += senha;
    dpb += char(isc_dpb_force_write);
    dpb += char(1);
    dpb += char(forcada ? 1 : 0);

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, nome.constData(), &db, short(dpb.size()), dpb.constData()))
        throw ErroBanco("Não consegui abrir " + arquivo + ": " + textostatus(status));
    isc_detach_database(status, &db);
}

RelatorioModelos constroimodelos(const QString &pasta)
{
    RelatorioModelos rel;
    QElapsedTimer relogio;
    relogio.start();
    if (geral) throw std::runtime_error("o módulo de dados já existe");

    QTemporaryDir trabalho;
    if (!trabalho.isValid()) throw std::runtime_error("sem pasta temporária");
    const QByteArray anterior = qgetenv("DUVELA_DIR");
    qputenv("DUVELA_DIR", trabalho.path().toUtf8());
    struct Restaura
    {
        QByteArray valor;
        ~Restaura()
        {
            delete geral;
            geral = nullptr;
            if (valor.isEmpty())
                qunsetenv("DUVELA_DIR");
            else
                qputenv("DUVELA_DIR", valor);
        }
    } restaura_{anterior};

    const QString principal = trabalho.filePath("duvel.fdb");
    const QString trafego = trabalho.filePath("trafego.fdb");
    const QString notas = trabalho.filePath("notas.fdb");
    for (const QString &f : {principal, trafego, notas}) {
        criabancofirebird(f);
        defineescritaforcada(f, false);
    }

    auto abre = [&] {
        criageral();
        geral->notas.beforeConnect = [notas](TConexao &c) { apontafirebird(c, notas); };
    };
    auto fecha = [] {
        delete geral;
        geral = nullptr;
    };
    abre();

    std::vector<Lista> listas = listasdobanco("principal");
    listas.push_back(lista("trafego"));
    Reparacao r;
    r.definedifusao({});
    r.executa(listas, Reparacao::Passo::Base);
    QString antes = fotos();
    for (rel.rodadas = 1;; ++rel.rodadas) {
        if (rel.rodadas > 6) throw std::runtime_error("o catálogo não se estabiliza");
        rel.ultimarodada = r.executa(listas, Reparacao::Passo::Reparo);
        const QString depois = fotos();
        // Near the limit of format versions the next ALTERs of that table would fail: the file
        // is rebuilt through a backup and the run goes on until nothing changes.
        if (maiorformato(geral->conexao) > limiteformatos) {
            fecha();
            restaura(principal);
            rel.restaurado = true;
            abre();
            // the catalogue it knew was read through the data module just deleted
            r.esquececatalogo();
            antes = depois;
            continue;
        }
        if (depois == antes) break;
        antes = depois;
    }

    // A store whose fiscal XML has no folder of its own keeps it in the template file beside
    // the main database, so the main template carries the notes table as well.
    geral->notas.desconecta();
    geral->notas.beforeConnect = [principal](TConexao &c) { apontafirebird(c, principal); };
    r.esquececatalogo(); // another database behind the same connection
    const Lista listanotas = lista("notas");
    r.executa(listanotas, Reparacao::Passo::Base);
    r.executa(listanotas, Reparacao::Passo::Reparo);

    rel.maiorformato = maiorformato(geral->conexao);
    fecha();

    QDir().mkpath(pasta);
    const std::pair<QString, QString> copias[] = {
        {principal, modeloprincipal}, {trafego, modelotrafego}, {notas, modelonotas}};
    for (const auto &[de, para] : copias) {
        const QString alvo = QDir(pasta).filePath(para);
        QFile::remove(alvo);
        if (!QFile::copy(de, alvo))
            throw std::runtime_error(("não consegui gravar " + alvo).toStdString());
        defineescritaforcada(alvo, true);
        // The engine makes its files for its owner and group alone; a store's till runs as a
        // user of its own, who must read the templates to make its databases from them.
        QFile::setPermissions(alvo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    }
    rel.milissegundos = relogio.elapsed();
    return rel;
}

} // namespace schema
