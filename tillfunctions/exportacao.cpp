#include "exportacao.h"

#include "core/dataset.h"
#include "platform/printer/saidaimpressora.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamWriter>
#include <xlsxwriter.h>

namespace exportacao {

namespace {

bool tiponumerico(QMetaType tipo)
{
    const ClasseColuna t = classecoluna(tipo);
    return t == ClasseColuna::Inteiro || t == ClasseColuna::Decimal;
}

// The exact decimal text some drivers give a NUMERIC column ("1234.50", "-1e-04") as the
// screen writes a number: the zeros after the decimals dropped, a decimal comma.
QString numerotexto(QString t)
{
    t = t.trimmed();
    if (t.contains(u'e', Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok) t = QString::number(d, 'f', 10);
    }
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t.replace(u'.', u',');
}

QFile &abre(QFile &f)
{
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroExportacao(f.fileName() + QStringLiteral(": ") + f.errorString());
    return f;
}

void grava(QFile &f, const QByteArray &dados)
{
    if (f.write(dados) != dados.size())
        throw ErroExportacao(f.fileName() + QStringLiteral(": ") + f.errorString());
}

void fecha(QFile &f)
{
    if (!f.flush() || f.error() != QFileDevice::NoError)
        throw ErroExportacao(f.fileName() + QStringLiteral(": ") + f.errorString());
    f.close();
}

// The rows of the data set, from the first, as display texts.
template<class F> void cadalinha(Dataset &dados, F &&f)
{
    dados.fetchAll();
    for (dados.first(); !dados.eof(); dados.next()) {
        QStringList valores;
        for (int i = 0; i < dados.fieldCount(); ++i)
            valores << textoexibicao(dados.field(i), dados.fieldType(i));
        f(valores);
    }
}

void textocsv(Dataset &dados, const QString &arquivo)
{
    QFile f(arquivo);
    abre(f);
    const auto linha = [&](const QStringList &valores) {
        QString t;
        for (const QString &v : valores)
            t += v + u';';
        grava(f, textoimpressora(t + QStringLiteral("\r\n")));
    };
    linha(dados.fieldNames());
    cadalinha(dados, linha);
    fecha(f);
}

QString html(const QString &t)
{
    QString r;
    for (const QChar c : t) {
        if (c == u'&')
            r += QStringLiteral("&amp;");
        else if (c == u'<')
            r += QStringLiteral("&lt;");
        else if (c == u'>')
            r += QStringLiteral("&gt;");
        else if (c == u'"')
            r += QStringLiteral("&quot;");
        else if (c.unicode() > 126 || (c.unicode() < 32 && c != u'\t'))
            r += QStringLiteral("&#%1;").arg(c.unicode());
        else
            r += c;
    }
    return r;
}

} // namespace

QString textortf(const QString &t)
{
    QString r;
    for (const QChar c : t) {
        const ushort u = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            r += u'\\';
            r += c;
        } else if (c == u'\n') {
            r += QStringLiteral("\\line ");
        } else if (c == u'\r' || c == u'\t') {
            r += u' ';
        } else if (u < 128) {
            r += c;
        } else {
            const QByteArray b = textoimpressora(QString(c));
            if (b.size() == 1 && b[0] != '?')
                r += QStringLiteral("\\'%1").arg(uchar(b[0]), 2, 16, QLatin1Char('0'));
            else
                r += QStringLiteral("\\u%1?").arg(short(u));
        }
    }
    return r;
}

namespace {

// Characters XML 1.0 cannot hold.
QString textoxml(QString t)
{
    t.removeIf([](QChar c) {
        const ushort u = c.unicode();
        return (u < 32 && u != 9 && u != 10 && u != 13) || u == 0xFFFE || u == 0xFFFF;
    });
    return t;
}

} // namespace

QString textoexibicao(const Campo &campo, QMetaType tipo)
{
    const QVariant v = campo.valor();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QString && tiponumerico(tipo)) return numerotexto(v.toString());
    return campo.asString();
}

void ExpTXT(Dataset &dados, const QString &arquivo)
{
    textocsv(dados, arquivo);
}

void ExpCSV(Dataset &dados, const QString &arquivo)
{
    textocsv(dados, arquivo);
}

void ExpHTML(Dataset &dados, const QString &arquivo)
{
    QFile f(arquivo);
    abre(f);
    const auto linha = [&](const QStringList &valores, const char *celula) {
        QString t = QStringLiteral("<tr>");
        for (const QString &v : valores)
            t += QStringLiteral("<%1>").arg(QLatin1String(celula)) + html(v) +
                 QStringLiteral("</%1>").arg(QLatin1String(celula));
        grava(f, (t + QStringLiteral("</tr>\r\n")).toLatin1());
    };
    grava(f, QByteArrayLiteral("<table border=\"1\">\r\n"));
    linha(dados.fieldNames(), "th");
    cadalinha(dados, [&](const QStringList &v) { linha(v, "td"); });
    grava(f, QByteArrayLiteral("</table>\r\n"));
    fecha(f);
}

void ExpXLS(Dataset &dados,
            const QString &arquivo,
            const std::function<void(int linha, int total)> &progresso)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    lxw_workbook *livro = workbook_new(nome.constData());
    if (!livro)
        throw ErroExportacao(arquivo + QStringLiteral(": não foi possível criar a planilha"));
    lxw_worksheet *folha = workbook_add_worksheet(livro, nullptr);
    const auto texto = [&](int l, int c, const QString &t) {
        // A cell takes at most 32,767 characters.
        const QByteArray b = t.left(32767).toUtf8();
        worksheet_write_string(folha, lxw_row_t(l), lxw_col_t(c), b.constData(), nullptr);
    };
    const int colunas = dados.fieldCount();
    std::vector<bool> numerica(static_cast<size_t>(colunas), false);
    for (int c = 0; c < colunas; ++c) {
        numerica[size_t(c)] = tiponumerico(dados.fieldType(c));
        texto(0, c, dados.fieldNames().at(c));
    }
    dados.fetchAll();
    const int total = dados.recordCount();
    int l = 1;
    for (dados.first(); !dados.eof(); dados.next(), ++l) {
        for (int c = 0; c < colunas; ++c) {
            const Campo campo = dados.field(c);
            if (campo.isNull()) continue;
            bool ok = false;
            const double n = numerica[size_t(c)] || tiponumerico(campo.valor().metaType())
                                 ? campo.valor().toString().toDouble(&ok)
                                 : 0;
            if (ok)
                worksheet_write_number(folha, lxw_row_t(l), lxw_col_t(c), n, nullptr);
            else
                texto(l, c, textoexibicao(campo, dados.fieldType(c)));
        }
        if (progresso) progresso(l + 1, total);
    }
    const lxw_error e = workbook_close(livro);
    if (e != LXW_NO_ERROR)
        throw ErroExportacao(arquivo + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(e)));
}

void ExpDOC(Dataset &dados, const QString &arquivo)
{
    QFile f(arquivo);
    abre(f);
    const int colunas = std::max(1, dados.fieldCount());
    // the table across the width of an A4 page within its margins (9,000 twips)
    QString linhatabela = QStringLiteral("\\trowd\\trgaph70");
    for (int c = 1; c <= colunas; ++c)
        linhatabela += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr"
                                      "\\brdrs\\cellx%1")
                           .arg(9000 * c / colunas);
    const auto linha = [&](const QStringList &valores) {
        QString t = linhatabela + QStringLiteral("\r\n");
        for (const QString &v : valores)
            t += QStringLiteral("\\pard\\intbl ") + textortf(v) + QStringLiteral("\\cell\r\n");
        grava(f, (t + QStringLiteral("\\row\r\n")).toLatin1());
    };
    grava(f, QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
                               "Arial;}}\\f0\\fs20\r\n"));
    linha(dados.fieldNames());
    cadalinha(dados, linha);
    grava(f, QByteArrayLiteral("\\pard\\par}\r\n"));
    fecha(f);
}

void ExpXML(Dataset &dados, const QString &arquivo)
{
    static const QRegularExpression nomexml(QStringLiteral(R"(^[\p{L}_:][\p{L}\p{N}._:\-]*$)"));
    const QStringList titulos = dados.fieldNames();
    for (const QString &t : titulos)
        if (!nomexml.match(t).hasMatch())
            throw ErroExportacao(t + QStringLiteral(": não é um nome de elemento XML"));
    QFile f(arquivo);
    abre(f);
    QXmlStreamWriter x(&f);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("DataSet"));
    cadalinha(dados, [&](const QStringList &valores) {
        x.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < titulos.size(); ++c)
            x.writeTextElement(titulos[c], textoxml(valores[c]));
        x.writeEndElement();
    });
    x.writeEndElement();
    x.writeEndDocument();
    if (x.hasError()) throw ErroExportacao(arquivo + QStringLiteral(": ") + f.errorString());
    fecha(f);
}

} // namespace exportacao
