// A file-exchange TEF manager for the tests: it polls its folder (the one given, else its own),
// takes each request of "REQ\IntPos.001", answers with "RESP\IntPos.Sts" and, for ADM, CHQ, CRT
// and CNC, with "RESP\IntPos.001", as the managers beside a till do. What it answers comes from
// its script, "roteiro.txt": one line per request to come, "<command> <action> [key=value]...",
// the first line whose command matches (or "*") is taken and removed; without one, a request is
// approved. Actions:
//   aprova [rede=] [linhas=L1|L2|...] [corte=NN] [mensagem=] [parcelas=a,b,c;...] [semcartao=1]
//                                (an empty "linhas=" approves without a receipt; "_" is a blank;
//                                semcartao leaves out the card's BIN, last digits and
//                                authorisation)
//   nega                         009-000 = 5, "TRANSACAO NEGADA"
//   cancela                      009-000 = FF, "Cancelada pelo Operador"
//   outro | velho | naonumerico | vazio   a response that is not this request's
//   statuserrado                 a status for another request id
//   some                         the status, then the manager ends without a response
//   cala                         the status, the transaction approved (pending in the ledger)
//                                and no response ever
//   demora [depois=<action>]     the status, then the response only once "libera" appears
//   trava [depois=<action>]      takes the request and holds it until "libera" appears (then
//                                answers as the action given says)
//   perde                        takes the request and forgets it (as if never sent)
//   ignora                       leaves the request where it is until "libera" appears
// Its ledger, "razao.txt", holds one line per transaction: "nsu;command;value;state;original",
// the state APROVADA (approved, not confirmed), CONFIRMADA, DESFEITA or CANCELADA. A pending
// transaction is undone when the next transaction (ADM, CHQ, CRT, CNC) comes. Every request is
// appended to "pedidos.txt" as it came, followed by a line "----". "travado" appears while a
// request is held or was lost. The manager ends when "parar" appears or its folder goes.
#include "core/linhastexto.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <QTime>

namespace {

QString pasta;

QString arquivo(const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

QByteArray le(const QString &nome)
{
    QFile f(arquivo(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whole or not at all: the till never reads half of an answer.
void grava(const QString &nome, const QByteArray &bytes)
{
    QSaveFile f(arquivo(nome));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.commit();
    }
}

void acrescenta(const QString &nome, const QByteArray &bytes)
{
    QFile f(arquivo(nome));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(bytes);
}

QStringList linhas(const QByteArray &bytes)
{
    return dividelinhas(QString::fromLatin1(bytes));
}

QByteArray texto(const QStringList &l)
{
    QByteArray b;
    for (const QString &linha : l)
        b += linha.toLatin1() + "\r\n";
    return b;
}

struct Transacao
{
    QString nsu, comando, valor, estado, original;
};

QList<Transacao> razao()
{
    QList<Transacao> r;
    for (const QString &l : linhas(le(QStringLiteral("razao.txt")))) {
        const QStringList c = l.split(u';');
        if (c.size() >= 5) r << Transacao{c[0], c[1], c[2], c[3], c[4]};
    }
    return r;
}

void gravarazao(const QList<Transacao> &r)
{
    QStringList l;
    for (const Transacao &t : r)
        l << QStringList{t.nsu, t.comando, t.valor, t.estado, t.original}.join(u';');
    grava(QStringLiteral("razao.txt"), texto(l));
}

// The script's next line for this command, taken out of the script.
QStringList roteiro(const QString &comando)
{
    QStringList todas = linhas(le(QStringLiteral("roteiro.txt")));
    for (qsizetype i = 0; i < todas.size(); ++i) {
        const QStringList partes = todas[i].split(u' ', Qt::SkipEmptyParts);
        if (partes.size() < 2) continue;
        if (partes[0] != comando && partes[0] != QLatin1String("*")) continue;
        todas.removeAt(i);
        grava(QStringLiteral("roteiro.txt"), texto(todas));
        return partes.mid(1);
    }
    return {QStringLiteral("aprova")};
}

QMap<QString, QString> opcoes(const QStringList &partes)
{
    QMap<QString, QString> o;
    for (const QString &p : partes.mid(1)) {
        const qsizetype igual = p.indexOf(u'=');
        if (igual > 0) o[p.left(igual)] = QString(p.mid(igual + 1)).replace(u'_', u' ');
    }
    return o;
}

QString campo(const QStringList &pedido, const QString &numero)
{
    for (const QString &l : pedido)
        if (l.left(7) == numero) return l.mid(10).trimmed();
    return {};
}

void status(const QString &comando, const QString &id)
{
    grava(QStringLiteral("RESP/IntPos.Sts"),
          texto({"000-000 = " + comando, "001-000 = " + id, QStringLiteral("999-999 = 0")}));
}

void aguardalibera()
{
    acrescenta(QStringLiteral("travado"), "1\n");
    while (!QFile::exists(arquivo(QStringLiteral("libera"))) && QDir(pasta).exists())
        QThread::msleep(5);
    QFile::remove(arquivo(QStringLiteral("libera")));
}

QString proximonsu()
{
    int maior = 0;
    for (const Transacao &t : razao())
        maior = std::max(maior, t.nsu.toInt());
    return QString::number(maior + 1).rightJustified(6, u'0');
}

// A transaction's response: approved (with its receipt), denied or cancelled by the operator.
QStringList resposta(const QString &comando,
                     const QString &id,
                     const QStringList &pedido,
                     const QString &acao,
                     const QMap<QString, QString> &o,
                     const QString &nsu)
{
    QStringList r{"000-000 = " + comando, "001-000 = " + id};
    const QString documento = campo(pedido, QStringLiteral("002-000"));
    const QString valor = campo(pedido, QStringLiteral("003-000"));
    if (!documento.isEmpty()) r << "002-000 = " + documento;
    if (!valor.isEmpty()) r << "003-000 = " + valor;
    const QString rede = o.value(QStringLiteral("rede"), QStringLiteral("REDECARD"));
    if (acao == QLatin1String("nega")) {
        r << QStringLiteral("009-000 = 5") << "010-000 = " + rede << QStringLiteral("028-000 = 0")
          << QStringLiteral("030-000 = TRANSACAO NEGADA");
    } else if (acao == QLatin1String("cancela")) {
        r << QStringLiteral("009-000 = FF") << "010-000 = " + rede
          << QStringLiteral("030-000 = Cancelada pelo Operador");
    } else {
        const QString pedidas = o.value(QStringLiteral("linhas"));
        const QStringList comprovante =
            o.contains(QStringLiteral("linhas"))
                ? (pedidas.isEmpty() ? QStringList() : pedidas.split(u'|'))
                : QStringList{comando + " " + rede, "NSU " + nsu, "VALOR " + valor, "VIA LOJA",
                              comando + " " + rede, "NSU " + nsu, "VIA CLIENTE"};
        r << QStringLiteral("009-000 = 0") << "010-000 = " + rede;
        const bool cartao = !o.contains(QStringLiteral("semcartao"));
        if (cartao) r << QStringLiteral("010-004 = 411111") << QStringLiteral("010-005 = 1111");
        r << "012-000 = " + nsu;
        if (cartao) r << "013-000 = AUT" + nsu;
        r << "022-000 = " + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
          << "023-000 = " + QTime::currentTime().toString(QStringLiteral("hhmmss"))
          << "027-000 = FIN" + nsu;
        const QString parcelas = o.value(QStringLiteral("parcelas"));
        if (!parcelas.isEmpty()) {
            const QStringList grupos = parcelas.split(u';');
            r << "018-000 = " + QString::number(grupos.size());
            for (qsizetype i = 0; i < grupos.size(); ++i) {
                const QStringList v = grupos[i].split(u',');
                const QString n = QString::number(i + 1).rightJustified(3, u'0');
                r << "019-" + n + " = " + v.value(0) << "020-" + n + " = " + v.value(1)
                  << "021-" + n + " = " + v.value(2);
            }
        }
        r << "028-000 = " + QString::number(comprovante.size());
        if (!comprovante.isEmpty())
            r << "028-001 = " + o.value(QStringLiteral("corte"), QStringLiteral("04"));
        for (qsizetype i = 0; i < comprovante.size(); ++i)
            r << "029-" + QString::number(i + 1).rightJustified(3, u'0') + " = \"" +
                     comprovante[i] + "\"";
        r << "030-000 = " +
                 o.value(QStringLiteral("mensagem"), QStringLiteral("Transacao aprovada"));
    }
    r << QStringLiteral("999-999 = 0");
    return r;
}

void atende(const QByteArray &bruto)
{
    acrescenta(QStringLiteral("pedidos.txt"), bruto + "----\r\n");
    const QStringList pedido = linhas(bruto);
    if (pedido.size() < 2) return;
    const QString comando = pedido[0].mid(10).trimmed();
    const QString id = pedido[1].mid(10).trimmed();
    const QStringList passo = roteiro(comando);
    QString acao = passo.value(0);
    const QMap<QString, QString> o = opcoes(passo);

    if (acao == QLatin1String("perde")) {
        acrescenta(QStringLiteral("travado"), "1\n");
        return;
    }
    if (acao == QLatin1String("trava")) {
        aguardalibera();
        // depois=<action>: held, then answered as that action says (a manager slower than the
        // till's status wait)
        if (o.contains(QStringLiteral("depois"))) acao = o.value(QStringLiteral("depois"));
    }
    if (acao == QLatin1String("statuserrado")) {
        status(comando, QString::number(id.toInt() + 7));
        return;
    }
    // zeros=N: the status carries the id padded with zeros to N digits, as some managers write it
    status(comando, id.rightJustified(o.value(QStringLiteral("zeros")).toInt(), u'0'));
    if (acao == QLatin1String("some")) std::exit(0);
    if (acao == QLatin1String("demora")) {
        aguardalibera();
        acao = o.value(QStringLiteral("depois"), QStringLiteral("aprova"));
    }
    const bool cala = acao == QLatin1String("cala");
    if (cala) acao = QStringLiteral("aprova");

    QList<Transacao> r = razao();
    const QString nsupedido = campo(pedido, QStringLiteral("012-000"));
    const auto pendente = [&](const QString &nsu) -> Transacao * {
        for (qsizetype i = r.size() - 1; i >= 0; --i)
            if (r[i].estado == QLatin1String("APROVADA") && (nsu.isEmpty() || r[i].nsu == nsu))
                return &r[i];
        return nullptr;
    };
    if (comando == QLatin1String("ATV")) return;
    if (comando == QLatin1String("CNF") || comando == QLatin1String("NCN")) {
        if (Transacao *t = pendente(nsupedido)) {
            const bool confirma = comando == QLatin1String("CNF");
            t->estado = confirma ? QStringLiteral("CONFIRMADA") : QStringLiteral("DESFEITA");
            if (confirma && t->comando == QLatin1String("CNC"))
                for (Transacao &o2 : r)
                    if (o2.nsu == t->original && o2.estado == QLatin1String("CONFIRMADA"))
                        o2.estado = QStringLiteral("CANCELADA");
            gravarazao(r);
        }
        return;
    }
    // A new transaction: whatever the till did not confirm is undone.
    for (Transacao &t : r)
        if (t.estado == QLatin1String("APROVADA")) t.estado = QStringLiteral("DESFEITA");
    gravarazao(r);

    if (acao == QLatin1String("outro") || acao == QLatin1String("velho") ||
        acao == QLatin1String("naonumerico") || acao == QLatin1String("vazio")) {
        QStringList lixo;
        if (acao == QLatin1String("outro"))
            lixo << QStringLiteral("000-000 = ADM") << "001-000 = " + id;
        if (acao == QLatin1String("velho"))
            lixo << "000-000 = " + comando << "001-000 = " + QString::number(id.toInt() - 1);
        if (acao == QLatin1String("naonumerico")) lixo << "000-000 = " + comando << "001-000 = X";
        if (!lixo.isEmpty()) lixo << QStringLiteral("999-999 = 0");
        grava(QStringLiteral("RESP/IntPos.001"), texto(lixo));
        return;
    }

    QString acaofinal = acao;
    QString original;
    if (comando == QLatin1String("CNC") && acao == QLatin1String("aprova")) {
        // A cancellation of a transaction already undone has nothing left to do: done.
        bool conhecida = false;
        for (const Transacao &t : r)
            if (t.nsu == nsupedido &&
                (t.estado == QLatin1String("CONFIRMADA") || t.estado == QLatin1String("DESFEITA")))
                conhecida = true;
        if (!conhecida) acaofinal = QStringLiteral("nega");
        original = nsupedido;
    }
    const QString nsu = proximonsu();
    QStringList resp = resposta(comando, id, pedido, acaofinal, o, nsu);
    if (acaofinal == QLatin1String("nega") && comando == QLatin1String("CNC"))
        resp.replace(resp.indexOf(QStringLiteral("030-000 = TRANSACAO NEGADA")),
                     QStringLiteral("030-000 = TRANSACAO NAO ENCONTRADA"));
    if (acaofinal == QLatin1String("aprova")) {
        r << Transacao{nsu, comando, campo(pedido, QStringLiteral("003-000")),
                       QStringLiteral("APROVADA"), original};
        gravarazao(r);
    }
    if (!cala) grava(QStringLiteral("RESP/IntPos.001"), texto(resp));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    QDir().mkpath(arquivo(QStringLiteral("REQ")));
    QDir().mkpath(arquivo(QStringLiteral("RESP")));
    // A manager that starts drops what was left for a manager that is gone.
    QFile::remove(arquivo(QStringLiteral("REQ/IntPos.001")));
    QFile::remove(arquivo(QStringLiteral("RESP/IntPos.Sts")));
    acrescenta(QStringLiteral("inicios.txt"),
               QByteArray::number(QCoreApplication::applicationPid()) + "\n");
    for (;;) {
        if (!QDir(pasta).exists() || QFile::exists(arquivo(QStringLiteral("parar")))) return 0;
        const QString requisicao = arquivo(QStringLiteral("REQ/IntPos.001"));
        if (QFile::exists(requisicao)) {
            const QStringList passo = linhas(le(QStringLiteral("roteiro.txt")));
            // "ignora" leaves the request untouched until released.
            if (!passo.isEmpty() && passo[0].split(u' ').value(1) == QLatin1String("ignora")) {
                roteiro(passo[0].split(u' ').value(0));
                aguardalibera();
                continue;
            }
            QFile f(requisicao);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bruto = f.readAll();
                f.close();
                QFile::remove(requisicao);
                atende(bruto);
            }
        }
        QThread::msleep(5);
    }
}
