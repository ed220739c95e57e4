#include "flags.h"

#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "paths.h"
#include "platform/disco/arquivointeiro.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace {

// The bytes as characters of the Windows code page the passwords were written in.
QString deansi(const QByteArray &bytes)
{
    QStringDecoder cp1252("windows-1252");
    if (!cp1252.isValid()) return QString::fromLatin1(bytes);
    return cp1252.decode(bytes);
}

// The code of a character in the Windows code page the passwords were written in; a
// character the code page lacks counts by the low byte of its own code.
unsigned char codigoansi(QChar c)
{
    QStringEncoder cp1252("windows-1252");
    if (cp1252.isValid()) {
        const QByteArray b = cp1252.encode(QString(c));
        if (b.size() == 1 && deansi(b) == QString(c)) return static_cast<unsigned char>(b[0]);
    }
    return static_cast<unsigned char>(c.unicode() & 0xFF);
}

} // namespace

QString outrocaixanobanco(const QString &estacao)
{
    if (!geral) return {};
    TConexao &c = geral->conexao;
    c.conecta();
    Dataset d(&c);
    if (c.ehMySql()) {
        // A named lock of the session; its holder is told by its host.
        d.open("select get_lock(concat('balcora-caixa-', database()), 0) as livre");
        if (d.fieldByName("livre").asInteger() == 1) return {};
        d.open("select coalesce(p.host, '?') as estacao from information_schema.processlist p "
               "where p.id = is_used_lock(concat('balcora-caixa-', database()))");
        return d.isEmpty() ? QStringLiteral("?") : d.fieldByName("estacao").asString();
    }
    // A variable of the connection's own, which the monitoring tables show to every other.
    d.open("select rdb$set_context('USER_SESSION', 'BALCORA_CAIXA', " + quoted(estacao) +
           ") as marcado from rdb$database");
    d.open("select first 1 mon$variable_value as estacao from mon$context_variables "
           "where mon$variable_name = 'BALCORA_CAIXA' and mon$attachment_id <> current_connection");
    return d.isEmpty() ? QString() : d.fieldByName("estacao").asString().trimmed();
}

bool gravaflagfechamento(const QString &valor)
{
    const QString sql = "update flags set fechoupdv=" + quoted(valor);
    for (int tentativa = 0; tentativa < 3; ++tentativa)
        if (gravabanco(sql)) return true;
    return false;
}

QString apagacartoesdavenda()
{
    const QString pos = quoted(QStringLiteral("POS CONTROLE"));
    return "delete from tef where coalesce(tipodotef," + quoted({}) + ") in (" + pos + "," +
           quoted(QStringLiteral("DESTAXA")) + ") and not (tipodotef=" + pos +
           " and coalesce(cancela," + quoted({}) + ")=" + quoted(QStringLiteral("SIM")) + ")";
}

QString tefdavenda()
{
    const QString tipo = "coalesce(tipodotef," + quoted({}) + ")";
    return "not (" + tipo + " in (" + quoted(QStringLiteral("POS CONTROLE PEDIDO")) + "," +
           quoted(QStringLiteral("TEFDISCADO PEDIDO")) + ") or (" + tipo + "=" +
           quoted(QStringLiteral("POS CONTROLE")) + " and coalesce(cancela," + quoted({}) +
           ")=" + quoted(QStringLiteral("SIM")) + "))";
}

QStringList instrucoesfechamento(int numero)
{
    QStringList l = {apagacartoesdavenda() + ";",
                     "delete from tef where tipodotef=" + quoted(QStringLiteral("TEFDISCADO")) +
                         " and coalesce(cancela," + quoted({}) +
                         ")=" + quoted(QStringLiteral("SIM")) + ";",
                     "update flags set numerovenda=" + quoted(QStringLiteral("0")) + ";",
                     "update flags set fechoupdv=" + quoted(QStringLiteral("SIM")) + ";"};
    // The sale's cashback postings go to the platform only once the sale is finished: a sale
    // a stop removes and records again never posts twice. What the platform took for the open
    // sale and the sale held ("VEN", named with the sale's number by its block:
    // payments/entregaszulpa.h) is in them now; what no sale held stays, to be given back.
    if (numero != 0)
        l << "update pendplat set envia=" + quoted(QStringLiteral("SIM")) +
                 " where nvenda=" + QString::number(numero) + " and coalesce(envia," + quoted({}) +
                 ")=" + quoted({}) + ";"
          << "delete from pendplat where envia=" + quoted(QStringLiteral("VEN")) +
                 " and nvenda=" + QString::number(numero) + ";";
    if (geral && geral->semtrafego)
        l << "update fec_saidas set processouestoque=" + quoted(QStringLiteral("NAO")) +
                 " where (coalesce(processouestoque," + quoted({}) + ")=" + quoted({}) +
                 ") and (numero=" + QString::number(numero) + ");";
    return l;
}

bool fechacaixasobrevenda(int numero)
{
    const QString bloco = instrucoesfechamento(numero).join(u'\n');
    for (int tentativa = 0; tentativa < 3; ++tentativa)
        if (gravacaodeblocosemaviso(bloco)) return true;
    return false;
}

void leflag(const QString &coluna, QString &valor)
{
    if (!geral) throw ErroBanco(QStringLiteral("leflag: sem módulo de dados"));
    Dataset q(&geral->conexao);
    q.open("SELECT " + coluna + " from flags");
    if (!q.isEmpty()) valor = q.field(0).asString();
}

void gravafecha(const QString &texto)
{
    const QString local = caminho("\\duvela\\fecha.txt");
    const ResultadoArquivo r = gravaarquivo(local, (texto + "\r\n").toUtf8());
    if (!r)
        throw std::runtime_error(("Não consegui gravar " + local + ": " + r.erro).toStdString());
}

void decodificatexto(const QString &armazenado, QString &texto)
{
    if (geral && geral->criptografianovadeentrada) {
        texto = geral->criptoentradasistema.CriptoHexToText(armazenado);
        return;
    }
    // Each byte b of the stored text holds the character (1 - b) mod 256.
    QByteArray bytes;
    bytes.reserve(armazenado.size());
    for (const QChar c : armazenado)
        bytes += char((1 - int(codigoansi(c))) & 0xFF);
    texto = deansi(bytes);
}

QString decodificatexto(const QString &armazenado)
{
    QString texto;
    decodificatexto(armazenado, texto);
    return texto;
}
