/*
 * Turns a walk over rows into a file in one of six formats. A Linhas hands over the titles and
 * types first, then each row's values; cadalinha changes the values into display texts, while
 * ExpXLS walks them raw so that numbers stay numbers. Output goes through abre, grava and fecha in
 * that order, and a refused write surfaces as ErroExportacao. Text, HTML and RTF leave row by row;
 * XML is gathered in memory and the workbook in a temporary folder first. The Dataset overloads
 * only wrap their argument in LinhasDataset.
 */
#include "exportacao.h"

#include "core/dataset.h"
#include "core/leituradireta.h"
#include "platform/disco/arquivointeiro.h"
#include "platform/printer/saidaimpressora.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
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
    // The exponent has to go before the zeros do: chopping "1.50e10" at its end would change the
    // number itself. "-1e-04" becomes "-0.0001000000" here and ends as "-0,0001"; ten decimals are
    // kept, so 1e-11 comes out as "0".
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

// An export goes through the one writer: the file named holds the whole export, or what it
// held before when the disk refuses it (and the operator reads why). The folder is the
// operator's choice: one that is not there is refused, not made.
OpcoesGravacao opcoesexportacao()
{
    OpcoesGravacao o;
    o.criapasta = false;
    return o;
}

void abre(GravacaoArquivo &f)
{
    if (!f.aberto()) throw ErroExportacao(f.resultado().erro);
}

void grava(GravacaoArquivo &f, const QByteArray &dados)
{
    if (!f.escreve(dados)) throw ErroExportacao(f.resultado().erro);
}

void fecha(GravacaoArquivo &f)
{
    if (const ResultadoArquivo r = f.conclui(); !r) throw ErroExportacao(r.erro);
}

// The rows, from the first: `titulos` once with the columns' titles, then `linha` with each
// row's display texts.
template<class T, class F> void cadalinha(Linhas &dados, T &&titulos, F &&linha)
{
    QStringList nomes;
    std::vector<QMetaType> tipos;
    dados.percorre(
        [&](const QStringList &n, const std::vector<QMetaType> &t) {
            nomes = n;
            tipos = t;
            tipos.resize(size_t(nomes.size()));
            titulos(nomes);
        },
        [&](const std::vector<QVariant> &valores) {
            QStringList textos;
            for (int i = 0; i < nomes.size() && i < int(valores.size()); ++i)
                textos << textoexibicao(Campo(nomes[i], valores[size_t(i)]), tipos[size_t(i)]);
            linha(textos);
        });
}

void textocsv(Linhas &dados, const QString &arquivo)
{
    GravacaoArquivo f(arquivo, opcoesexportacao());
    abre(f);
    const auto linha = [&](const QStringList &valores) {
        QString t;
        // A null has an empty text but still gets its separator, which keeps later values in their
        // columns: 1, null, x gives "1;;x;".
        for (const QString &v : valores)
            t += v + u';';
        grava(f, textoimpressora(t + QStringLiteral("\r\n")));
    };
    cadalinha(dados, linha, linha);
    fecha(f);
}

// Returns ASCII only, which is what lets ExpHTML turn its rows into Latin-1 bytes without loss:
// "ç" leaves as "&#231;". Tab passes as it is; the other control characters become references too.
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
            // A real "?" is below 128 and was handled above, so a "?" coming back here means the
            // code page lacks the character. "ç" is the byte E7 and goes out as \'e7.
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
    // QXmlStreamWriter reports such characters as an error, which would make ExpXML refuse the
    // whole export; dropping them loses only the characters.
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
    // The column's type decides, not the look of the text: "1.50" in a text column keeps its point
    // and zero, in a NUMERIC one it reads "1,5".
    if (v.typeId() == QMetaType::QString && tiponumerico(tipo)) return numerotexto(v.toString());
    return campo.asString();
}

LinhasDataset::LinhasDataset(Dataset &dados)
    : m_dados(dados)
{
    // Done at construction so that total() counts the complete data set before the walk starts.
    // The data set is held by reference and must outlive this object.
    m_dados.fetchAll();
}

int LinhasDataset::total() const
{
    return m_dados.recordCount();
}

void LinhasDataset::percorre(const Colunas &colunas, const Linha &linha)
{
    std::vector<QMetaType> tipos;
    for (int i = 0; i < m_dados.fieldCount(); ++i)
        tipos.push_back(m_dados.fieldType(i));
    colunas(m_dados.fieldNames(), tipos);
    // One buffer serves all rows and is overwritten at the next step; a callback that wants to
    // keep values must copy them.
    std::vector<QVariant> valores(tipos.size());
    for (m_dados.first(); !m_dados.eof(); m_dados.next()) {
        for (size_t i = 0; i < valores.size(); ++i)
            valores[i] = m_dados.field(int(i)).valor();
        linha(valores);
    }
}

LinhasInstrucao::LinhasInstrucao(TConexao *conexao,
                                 QString sql,
                                 int total,
                                 std::function<void(int)> lida)
    : m_conexao(conexao)
    , m_sql(std::move(sql))
    , m_total(total)
    , m_lida(std::move(lida))
{}

void LinhasInstrucao::percorre(const Colunas &colunas, const Linha &linha)
{
    int lidas = 0;
    percorresomenteleitura(m_conexao, m_sql, colunas, [&](const std::vector<QVariant> &valores) {
        linha(valores);
        // Told only after the row's callback returns, so a row whose writing throws is not
        // counted. The count starts again at 1 on each walk.
        if (m_lida) m_lida(++lidas);
    });
}

void ExpTXT(Linhas &dados, const QString &arquivo)
{
    textocsv(dados, arquivo);
}

void ExpCSV(Linhas &dados, const QString &arquivo)
{
    textocsv(dados, arquivo);
}

void ExpHTML(Linhas &dados, const QString &arquivo)
{
    GravacaoArquivo f(arquivo, opcoesexportacao());
    abre(f);
    const auto linha = [&](const QStringList &valores, const char *celula) {
        QString t = QStringLiteral("<tr>");
        // arg() is applied to the tags alone, so a "%1" inside a value is never taken for a
        // placeholder.
        for (const QString &v : valores)
            t += QStringLiteral("<%1>").arg(QLatin1String(celula)) + html(v) +
                 QStringLiteral("</%1>").arg(QLatin1String(celula));
        grava(f, (t + QStringLiteral("</tr>\r\n")).toLatin1());
    };
    grava(f, QByteArrayLiteral("<table border=\"1\">\r\n"));
    cadalinha(
        dados, [&](const QStringList &t) { linha(t, "th"); },
        [&](const QStringList &v) { linha(v, "td"); });
    grava(f, QByteArrayLiteral("</table>\r\n"));
    fecha(f);
}

namespace {

// A workbook being written, given back to the library however the writing ends.
struct Livro
{
    lxw_workbook *livro = nullptr;
    ~Livro()
    {
        if (livro) lxw_workbook_free(livro);
    }
    // Writes the file and gives the workbook back.
    lxw_error fecha()
    {
        // workbook_close releases the workbook even when it fails, so the pointer is cleared
        // first, or the destructor would free it again.
        lxw_workbook *l = livro;
        livro = nullptr;
        return workbook_close(l);
    }
};

} // namespace

void ExpXLS(Linhas &dados,
            const QString &arquivo,
            const std::function<void(int linha, int total)> &progresso)
{
    // the library writes a file of its own, away from the one named; the one writer then puts
    // it in place whole
    QTemporaryDir pasta;
    if (!pasta.isValid())
        throw ErroExportacao(arquivo + QStringLiteral(": sem pasta temporária para a planilha"));
    const QString temporario = pasta.filePath(QStringLiteral("planilha.xlsx"));
    const QByteArray nome = QFile::encodeName(temporario);
    const int total = dados.total();
    // a walk of unknown length goes row by row to the file; a known one keeps the texts in
    // the workbook's shared table, as spreadsheets write them
    lxw_workbook_options opcoes{};
    // In constant memory the library flushes a row once a later one is begun, so cells must come
    // in row order; the walk below does so, titles first.
    opcoes.constant_memory = total < 0 ? LXW_TRUE : LXW_FALSE;
    Livro livro{workbook_new_opt(nome.constData(), &opcoes)};
    if (!livro.livro)
        throw ErroExportacao(arquivo + QStringLiteral(": não foi possível criar a planilha"));
    lxw_worksheet *folha = workbook_add_worksheet(livro.livro, nullptr);
    // Cut before the change to UTF-8, because the limit counts characters and not bytes: 32,767
    // times "ç" make 65,534 bytes.
    const auto texto = [&](int l, int c, const QString &t) {
        // A cell takes at most 32,767 characters.
        const QByteArray b = t.left(32767).toUtf8();
        worksheet_write_string(folha, lxw_row_t(l), lxw_col_t(c), b.constData(), nullptr);
    };
    QStringList nomes;
    std::vector<QMetaType> tipos;
    std::vector<bool> numerica;
    int l = 1;
    dados.percorre(
        [&](const QStringList &n, const std::vector<QMetaType> &t) {
            nomes = n;
            tipos = t;
            tipos.resize(size_t(nomes.size()));
            for (int c = 0; c < nomes.size(); ++c) {
                numerica.push_back(tiponumerico(tipos[size_t(c)]));
                texto(0, c, nomes[c]);
            }
        },
        [&](const std::vector<QVariant> &valores) {
            // Row numbers run from 0 to 1,048,575, so that many records fit below the titles in
            // row 0. Throwing here leaves the named file untouched, since it is written only after
            // the walk.
            if (l >= int(LXW_ROW_MAX))
                throw ErroExportacao(
                    arquivo +
                    QStringLiteral(": a planilha comporta no máximo %1 linhas").arg(LXW_ROW_MAX));
            for (int c = 0; c < nomes.size() && c < int(valores.size()); ++c) {
                const Campo campo(nomes[c], valores[size_t(c)]);
                if (campo.isNull()) continue;
                bool ok = false;
                // Either the column's type or the value's own may be numeric. NUMERIC text
                // "1234.50" becomes the number 1234.5, while "00123" in a text column stays text
                // with its zeros. Where the conversion fails, ok stays false and the display text
                // is written.
                const double n = numerica[size_t(c)] || tiponumerico(campo.valor().metaType())
                                     ? campo.valor().toString().toDouble(&ok)
                                     : 0;
                if (ok)
                    worksheet_write_number(folha, lxw_row_t(l), lxw_col_t(c), n, nullptr);
                else
                    texto(l, c, textoexibicao(campo, tipos[size_t(c)]));
            }
            ++l;
            if (progresso) progresso(l, total);
        });
    const lxw_error e = livro.fecha();
    if (e != LXW_NO_ERROR)
        throw ErroExportacao(arquivo + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(e)));
    QFile feita(temporario);
    if (!feita.open(QIODevice::ReadOnly))
        throw ErroExportacao(arquivo + QStringLiteral(": ") + feita.errorString());
    const QByteArray bytes = feita.readAll();
    if (const ResultadoArquivo r = gravaarquivo(arquivo, bytes, opcoesexportacao()); !r)
        throw ErroExportacao(r.erro);
}

void ExpDOC(Linhas &dados, const QString &arquivo)
{
    GravacaoArquivo f(arquivo, opcoesexportacao());
    abre(f);
    // Every RTF table row repeats its own definition. It is built once from the titles and
    // captured by reference, so it must be filled before linha first runs.
    QString linhatabela;
    const auto linha = [&](const QStringList &valores) {
        QString t = linhatabela + QStringLiteral("\r\n");
        for (const QString &v : valores)
            t += QStringLiteral("\\pard\\intbl ") + textortf(v) + QStringLiteral("\\cell\r\n");
        grava(f, (t + QStringLiteral("\\row\r\n")).toLatin1());
    };
    grava(f, QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
                               "Arial;}}\\f0\\fs20\r\n"));
    cadalinha(
        dados,
        [&](const QStringList &titulos) {
            // At least one column, or the division below would be by zero.
            const int colunas = std::max(1, int(titulos.size()));
            // the table across the width of an A4 page within its margins (9,000 twips)
            linhatabela = QStringLiteral("\\trowd\\trgaph70");
            // \cellx gives a cell's right edge, not its width. Multiplying before dividing lets
            // the last edge land on 9000: seven columns give 1285, 2571 and so on up to 9000,
            // where 7 times 1285 would stop at 8995.
            for (int c = 1; c <= colunas; ++c)
                linhatabela += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs"
                                              "\\clbrdrr\\brdrs\\cellx%1")
                                   .arg(9000 * c / colunas);
            linha(titulos);
        },
        linha);
    grava(f, QByteArrayLiteral("\\pard\\par}\r\n"));
    fecha(f);
}

void ExpXML(Linhas &dados, const QString &arquivo)
{
    static const QRegularExpression nomexml(QStringLiteral(R"(^[\p{L}_:][\p{L}\p{N}._:\-]*$)"));
    GravacaoArquivo f(arquivo, opcoesexportacao());
    abre(f);
    // The document is built here and passed to the file in one piece, so its memory grows with the
    // number of rows.
    QByteArray xml;
    QBuffer memoria(&xml);
    memoria.open(QIODevice::WriteOnly);
    QXmlStreamWriter x;
    QStringList titulos;
    cadalinha(
        dados,
        [&](const QStringList &t) {
            // All titles are checked before the writer gets its device, so a bad one stops the
            // export with no XML produced. "TOTAL_1" passes; "1A" and "A B" are refused.
            for (const QString &nome : t)
                if (!nomexml.match(nome).hasMatch())
                    throw ErroExportacao(nome + QStringLiteral(": não é um nome de elemento XML"));
            titulos = t;
            x.setDevice(&memoria);
            x.writeStartDocument();
            x.writeStartElement(QStringLiteral("DataSet"));
        },
        [&](const QStringList &valores) {
            x.writeStartElement(QStringLiteral("row"));
            for (int c = 0; c < titulos.size(); ++c)
                x.writeTextElement(titulos[c], textoxml(valores[c]));
            x.writeEndElement();
        });
    x.writeEndElement();
    x.writeEndDocument();
    if (x.hasError()) throw ErroExportacao(arquivo + QStringLiteral(": XML não escrito"));
    grava(f, xml);
    fecha(f);
}

void ExpTXT(Dataset &dados, const QString &arquivo)
{
    LinhasDataset l(dados);
    ExpTXT(l, arquivo);
}

void ExpCSV(Dataset &dados, const QString &arquivo)
{
    LinhasDataset l(dados);
    ExpCSV(l, arquivo);
}

void ExpHTML(Dataset &dados, const QString &arquivo)
{
    LinhasDataset l(dados);
    ExpHTML(l, arquivo);
}

void ExpXLS(Dataset &dados,
            const QString &arquivo,
            const std::function<void(int linha, int total)> &progresso)
{
    // total() is the record count here, so the workbook takes the shared text table and progresso
    // gets a real total.
    LinhasDataset l(dados);
    ExpXLS(l, arquivo, progresso);
}

void ExpDOC(Dataset &dados, const QString &arquivo)
{
    LinhasDataset l(dados);
    ExpDOC(l, arquivo);
}

void ExpXML(Dataset &dados, const QString &arquivo)
{
    LinhasDataset l(dados);
    ExpXML(l, arquivo);
}

} // namespace exportacao
