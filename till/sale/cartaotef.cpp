/*
 * Builds the strings a card payment needs from plain values: request records, digit strings, a
 * manager index and SQL text. Each function works from its arguments alone, and the SQL is only
 * returned, never run here. The two insert functions store a kind of TEF with a transaction
 * number, and marcatef later finds the row by that same pair.
 */
#include "cartaotef.h"

#include "core/rotinas.h"
#include "core/sqltext.h"

#include <QDate>
#include <algorithm>

void c_str(std::span<char> buffer, const QString &texto)
{
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (buffer.empty()) return;
    // One byte is held back so the text ends in a zero: a buffer of 4 given "ABCDEF" takes n = 3
    // and holds "ABC" and the terminator.
    const qsizetype n = std::min<qsizetype>(texto.size(), qsizetype(buffer.size()) - 1);
    for (qsizetype i = 0; i < n; ++i)
        buffer[size_t(i)] = char(texto[i].unicode() & 0xFF);
}

QString registro800tef(const QString &tipotefdedicado, const QString &tipojuros, int qtparcelastef)
{
    const QString tipo = tipotefdedicado.trimmed();
    if (tipo == QLatin1String("CREDITO")) {
        QString texto = QStringLiteral("800-001 = 0");
        const QString juros = tipojuros.trimmed();
        // Any other interest text adds no 800-003 record, and a count of zero or less adds no
        // 800-004; a lone carriage return separates the records.
        if (juros == QLatin1String("ADMINISTRADORA")) texto += QStringLiteral("\r800-003 = 0");
        if (juros == QLatin1String("LOJA")) texto += QStringLiteral("\r800-003 = 1");
        if (qtparcelastef > 0) texto += "\r800-004 = " + QString::number(qtparcelastef);
        return texto;
    }
    static const std::pair<const char *, const char *> outros[] = {
        {"DEBITO", "1"},        {"PRIVATE", "2"}, {"DEBITO A VISTA", "3"},
        {"LINK DE PAGTO", "4"}, {"PIX", "5"},
    };
    // The whole text is compared, case included, so "DEBITO" cannot catch "DEBITO A VISTA" and the
    // order of the table does not matter.
    for (const auto &[nome, codigo] : outros)
        if (tipo == QLatin1String(nome)) return "800-001 = " + QLatin1String(codigo);
    return {};
}

QString digitosvalor(Money valor)
{
    return sonumeros(valor.format(2, true));
}

int indicegerenciadortef(const QString &nome)
{
    const QString n = nome.trimmed();
    if (n == QLatin1String("TEFDISCADO")) return 0;
    if (n == QLatin1String("TECBAN")) return 1;
    if (n == QLatin1String("HIPERCARD")) return 2;
    return -1;
}

QString inseretefdiscado(const QString &gerenciador,
                         const QDate &data,
                         const QString &hora,
                         Money valor,
                         const QString &rede,
                         const QString &nsu,
                         const QString &texto)
{
    // Values follow the column list position by position, so a new column needs its value at the
    // same place.
    return "insert into tef(cancela,tipodotef,gerenciadortef,data,hora,valor,nomedarede,nsu,texto) "
           "values(" +
           quoted({}) + "," + quoted(QStringLiteral("TEFDISCADO")) + "," +
           quoted(gerenciador.trimmed()) + "," + quoted(datasql(data)) + "," + quoted(hora) + "," +
           valorsql(valor) + "," + quoted(rede) + "," + quoted(nsu) + "," + quoted(texto) + ")";
}

QString inseretefdedicado(const QDate &data,
                          const QString &hora,
                          Money valor,
                          const QString &controle,
                          const QString &tipocartao,
                          const QString &texto)
{
    // cancela is left out, so the table's default applies until marcatef sets it. The control
    // number goes into nsu, where marcatef looks for it under "DESTAXA".
    return "insert into tef(tipodotef,data,hora,valor,nsu,tipocartao,texto) values(" +
           quoted(QStringLiteral("DESTAXA")) + "," + quoted(datasql(data)) + "," + quoted(hora) +
           "," + valorsql(valor) + "," + quoted(controle) + "," + quoted(tipocartao) + "," +
           quoted(texto) + ")";
}

QString marcatef(const QString &tipodotef, const QString &nsu)
{
    // Every row with this pair is marked, including one marked before.
    return "update tef set cancela=" + quoted(QStringLiteral("SIM")) +
           " where tipodotef=" + quoted(tipodotef) + " and nsu=" + quoted(nsu);
}
