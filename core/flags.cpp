#include "flags.h"

#include "dataset.h"
#include "erros.h"
#include "gravacao.h"
#include "paths.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace {

// The code of a character in the Windows code page the passwords were written in; a
// character the code page lacks counts by the low byte of its own code.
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

void gravaflagfechamento(const QString &valor)
{
    const QString sql = "update flags set fechoupdv=" + quoted(valor);
    for (int tentativa = 0; tentativa < 3; ++tentativa)
        if (gravabanco(sql)) return;
}

QStringList instrucoesfechamento(int numero)
{
    QStringList l = {
        "delete from tef where coalesce(tipodotef," + quoted({}) + ") in (" +
            quoted(QStringLiteral("POS CONTROLE")) + "," + quoted(QStringLiteral("DESTAXA")) + ");",
        "delete from tef where tipodotef=" + quoted(QStringLiteral("TEFDISCADO")) +
            " and coalesce(cancela," + quoted({}) + ")=" + quoted(QStringLiteral("SIM")) + ";",
        "update flags set numerovenda=" + quoted(QStringLiteral("0")) + ";",
        "update flags set fechoupdv=" + quoted(QStringLiteral("SIM")) + ";"};
    if (geral && geral->semtrafego)
        l << "update fec_saidas set processouestoque=" + quoted(QStringLiteral("NAO")) +
                 " where (coalesce(processouestoque," + quoted({}) + ")=" + quoted({}) +
                 ") and (numero=" + QString::number(numero) + ");";
    return l;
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
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(
            ("Não consegui gravar " + local + ": " + f.errorString()).toStdString());
    const QByteArray linha = (texto + "\r\n").toUtf8();
    if (f.write(linha) != linha.size())
        throw std::runtime_error(
            ("Não consegui gravar " + local + ": " + f.errorString()).toStdString());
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
