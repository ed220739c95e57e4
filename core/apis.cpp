/*
 * Calls the suite's JSON services and turns replies into text results, dataset rows or insert
 * statements. JSON rows pass through elementosparadataset, objetoparadataset and valorcampo, which
 * convert by the column kinds tiposcampos reads from the database; instrucaoinsert then writes
 * each row out as SQL. Tgeral::gravajsonnobanco executes those statements, while insercoesjson
 * only returns them. getapitrafego leaves its list in objConsultaSQL and its header values in
 * retornoapi1 to retornoapi3, so a later call replaces them. Conversion failures travel as
 * ErroBanco: gravajsonnobanco turns them into a returned text, insercoesjson lets them reach its
 * caller.
 */
#include "apis.h"

#include "erros.h"
#include "esperapar.h"
#include "gravacao.h"
#include "logs.h"
#include "mensagens.h"
#include "platform/http/clientehttp.h"
#include "rotinas.h"
#include "sqltext.h"
#include "ugeral.h"

#include <QCryptographicHash>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>

using Json = nlohmann::ordered_json;

namespace {

// The REST client set the suite's services were written against: generous time-outs, JSON
// preferred, and an error status read as a reply rather than raised.
RequisicaoHttp requisicaoapi(const QString &metodo,
                             const QString &endereco,
                             const QString &corpo,
                             const QString &usuario,
                             const QString &senha)
{
    RequisicaoHttp r;
    // Whatever is not GET goes out as POST: " get " gives GET, "PUT" gives POST.
    r.metodo = metodo.trimmed().toUpper() == "GET" ? QStringLiteral("GET") : QStringLiteral("POST");
    r.url = endereco;
    r.usuario = usuario;
    r.senha = senha;
    r.corpo = corpo.toUtf8();
    r.tipoConteudo = "application/json";
    r.cabecalhos = cabecalhosrest();
    // Connecting and reading have separate limits of 120000 ms, two minutes each.
    r.tempoConexaoMs = 120000;
    r.tempoLeituraMs = 120000;
    return r;
}

// A call of the suite's APIs beside the screen, within the request's limit: the window in
// front waits while the wait text counts the seconds.
RespostaHttp chamaapi(const RequisicaoHttp &requisicao, const QString &texto)
{
    EsperaPar espera;
    espera.texto = texto;
    espera.janela = janelaemfrente();
    RespostaHttp resposta;
    // Any end of the wait other than Pronta puts its own text in resposta.erro, so callers report
    // a time-out the same way as a failed call.
    if (executahttpesperando(espera, requisicao, resposta) != FimEspera::Pronta)
        resposta.erro = QStringLiteral("O servidor não respondeu a tempo");
    return resposta;
}

} // namespace

CabecalhosHttp cabecalhosrest()
{
    // UTF-8 is asked for first because the callers hand the reply's bytes to Json::parse, which
    // expects UTF-8.
    return {{"Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,"},
            {"Accept-Charset", "utf-8, *;q=0.8"}};
}

QString textojson(const Json &v)
{
    // A string comes without its JSON quotes and a null as an empty text; anything else is its
    // compact JSON, so true gives "true" and [1, 2] gives "[1,2]".
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw.
    return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace {

// ---- JSON into fields ----

const Json *par(const Json &objeto, const QString &campo)
{
    const std::string nome = campo.toStdString();
    // The exact spelling wins over the scan below. When only other spellings exist, the first one
    // in the reply's own order is taken.
    if (auto it = objeto.find(nome); it != objeto.end()) return &*it;
    // A MySQL back office answers its column names in lower case, Firebird in upper case.
    for (auto it = objeto.begin(); it != objeto.end(); ++it)
        if (QString::fromStdString(it.key()).compare(campo, Qt::CaseInsensitive) == 0)
            return &it.value();
    // A null pointer means the object lacks the column, which objetoparadataset treats differently
    // from a column present with a JSON null.
    return nullptr;
}

QDateTime ledatahora(const QString &texto, const QString &campo)
{
    QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid()) {
        // A date alone stands for midnight of that day.
        const QDate so = QDate::fromString(texto, Qt::ISODate);
        if (so.isValid()) d = QDateTime(so, QTime(0, 0));
    }
    if (!d.isValid())
        throw ErroBanco(
            QStringLiteral("'%1' não é uma data válida para o campo %2").arg(texto, campo));
    // A value with its offset is taken to UTC; one without stays as written.
    if (d.timeSpec() != Qt::LocalTime) d = d.toUTC();
    // Rebuilding from date and time drops the UTC mark and keeps the figures:
    // "2024-05-10T22:30:00-03:00" ends as 2024-05-11 01:30, while "2024-05-10T22:30:00" stays as
    // it is.
    return QDateTime(d.date(), d.time());
}

QVariant valorcampo(const Json &v, TipoCampo tipo, const QString &campo)
{
    // The text form is made before the kind is looked at, because most kinds are parsed from it
    // and the error messages quote it. Nulls do not get here: objetoparadataset handles them
    // first.
    const QString texto = textojson(v);
    switch (tipo) {
    case TipoCampo::Texto:
        return texto;
    case TipoCampo::Inteiro: {
        // MySQL keeps Booleans as tinyint: a JSON Boolean there is 1 or 0.
        if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
        bool ok = false;
        const int n = texto.trimmed().toInt(&ok);
        // Text that is not a whole number within 32 bits becomes 0 rather than an error, unlike
        // the decimal and date kinds: "12a", an empty text and 3000000000 all give 0.
        return ok ? n : 0;
    }
    case TipoCampo::Inteiro64: {
        if (v.is_boolean()) return qint64(v.get<bool>() ? 1 : 0);
        bool ok = false;
        const qint64 n = texto.trimmed().toLongLong(&ok);
        // The same rule with the 64-bit range: 3000000000 is kept here, "12a" is still 0.
        return ok ? n : qint64(0);
    }
    case TipoCampo::Logico:
        // Only a real JSON Boolean counts; a text "true" or a number 1 leaves the column null.
        return v.is_boolean() ? QVariant(v.get<bool>()) : QVariant();
    case TipoCampo::Decimal: {
        // The back office writes a decimal point; the till reads a decimal comma. A JSON
        // number is written out in full, never in exponent form.
        QString t = v.is_number_float() ? QString::number(v.get<double>(), 'f', 10) : texto;
        // Only the first point changes. The JSON number 12.5 is written as "12.5000000000" and
        // reaches Money::parse as "12,5000000000"; the integer 7 goes in as "7".
        const int ponto = int(t.indexOf('.'));
        if (ponto >= 0) t[ponto] = ',';
        const auto valor = Money::parse(t);
        if (!valor)
            throw ErroBanco(QStringLiteral("'%1' não é um valor numérico válido para o campo %2")
                                .arg(texto, campo));
        return QVariant::fromValue(*valor);
    }
    case TipoCampo::Flutuante: {
        // A JSON number as it came; a text with a decimal point (or, without one, a decimal
        // comma), as the decimal columns take it. Thousands separators are not numbers here.
        if (v.is_number()) return v.get<double>();
        QString t = texto.trimmed();
        // A single comma with no point is the decimal sign: "3,75" is read as 3.75.
        if (!t.contains('.') && t.count(',') == 1) t.replace(',', '.');
        bool ok = false;
        const double valor = QLocale::c().toDouble(t, &ok);
        // Infinities and NaN are refused with the same message as text that is no number.
        if (!ok || !std::isfinite(valor))
            throw ErroBanco(QStringLiteral("'%1' não é um valor numérico válido para o campo %2")
                                .arg(texto, campo));
        return valor;
    }
    case TipoCampo::Data:
        // The day is taken after ledatahora's shift to UTC, so a late-evening value with a
        // negative offset gives the following day.
        return ledatahora(texto, campo).date();
    case TipoCampo::Hora: {
        const QTime hora = QTime::fromString(texto, Qt::ISODateWithMs);
        // A time alone is used as written. Anything else must be a full date and time, whose time
        // part is taken after the shift to UTC; if that fails too, ledatahora throws.
        return hora.isValid() ? hora : ledatahora(texto, campo).time();
    }
    case TipoCampo::DataHora:
        return ledatahora(texto, campo);
    case TipoCampo::Binario:
        // Binary columns are expected as base64; with Qt's default options, characters outside
        // that alphabet are skipped, not reported.
        return QByteArray::fromBase64(texto.toLatin1());
    case TipoCampo::Desconhecido:
        break;
    }
    // A column of unknown kind fails only when the reply brings it a value, since absent and null
    // ones do not reach this function.
    throw ErroBanco(QStringLiteral("Cannot find type for field \"%1\"").arg(campo));
}

void objetoparadataset(Dataset &ds, const Json &objeto, const QList<TipoCampo> &tipos)
{
    // The dataset's columns drive the loop, not the object's pairs: a pair with no matching column
    // is ignored, and a column missing from the object keeps what append gave it.
    const QStringList campos = ds.fieldNames();
    ds.append();
    for (int i = 0; i < campos.size(); ++i) {
        const Json *v = par(objeto, campos[i]);
        if (!v) continue;
        // The kinds are matched by position, so tipos must follow the order of fieldNames; a
        // position beyond its end is read as text.
        ds.setField(campos[i], v->is_null()
                                   ? QVariant()
                                   : valorcampo(*v, tipos.value(i, TipoCampo::Texto), campos[i]));
    }
    ds.post();
}

void elementosparadataset(Dataset &ds, const Json &json, const QList<TipoCampo> &tipos)
{
    // Arrays are walked to any depth, so [[{..}], {..}] gives two rows and a lone object gives
    // one. Numbers, texts and nulls standing where a row should be add nothing.
    if (json.is_array()) {
        for (const Json &elemento : json)
            elementosparadataset(ds, elemento, tipos);
    } else if (json.is_object()) {
        objetoparadataset(ds, json, tipos);
    }
}

// ---- rows into the table ----

// The rows named in a report: enough to find them, not a screenful of keys.
QString listarecusados(const QStringList &recusados)
{
    constexpr int mostrados = 20;
    // With 23 refused rows the text names the first 20 and ends in " e mais 3".
    if (recusados.size() <= mostrados) return recusados.join(", ");
    return recusados.mid(0, mostrados).join(", ") +
           QStringLiteral(" e mais %1").arg(recusados.size() - mostrados);
}

QString literal(const QVariant &v)
{
    // Money is tested before the switch because its type id is registered at run time and cannot
    // be a case label.
    if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().toSql();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toString();
    case QMetaType::Double:
        // the shortest text that reads back as the same double
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return quoted(databanco(v.toDate()));
    case QMetaType::QTime:
        return quoted(v.toTime().toString("hh:mm:ss.zzz"));
    case QMetaType::QDateTime:
        return quoted(v.toDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QByteArray:
        // The bytes 01 and FF become x'01ff', a hexadecimal literal both Firebird and MySQL read.
        return "x'" + QString::fromLatin1(v.toByteArray().toHex()) + "'";
    default:
        // Texts, and any type not listed above, go out as quoted text.
        return quoted(v.toString());
    }
}

QString instrucaoinsert(const QString &tabela, const Dataset &ds)
{
    QStringList colunas, valores;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Campo c = ds.field(i);
        // A null column is left out of the statement, so the database applies the column's own
        // default, or null when it has none.
        if (c.isNull()) continue;
        colunas << c.nome();
        valores << literal(c.valor());
    }
    // A row with nothing but nulls gives an empty text, which both callers skip instead of
    // executing.
    if (colunas.isEmpty()) return {};
    // The three texts go into one arg call, which replaces all the marks in a single pass. Chained
    // calls would also replace a "%2" that happened to be inside a value.
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(tabela, colunas.join(','), valores.join(','));
}

TipoCampo tipofirebird(int tipo, int subtipo, int escala)
{
    // The codes are those of rdb$field_type, passed in by tiposcampos together with the sub-type
    // and the scale.
    switch (tipo) {
    case 7:
    case 8:
        // The scale decides, not the code: a column with scale -2 holds two decimal places and
        // must be read as Decimal, one with scale 0 as a whole number.
        return escala < 0 ? TipoCampo::Decimal : TipoCampo::Inteiro;
    case 16:
    case 26:
        return escala < 0 ? TipoCampo::Decimal : TipoCampo::Inteiro64;
    case 10:
    case 11:
    case 27:
    case 24:
    case 25:
        // These codes give Flutuante whatever the scale says.
        return TipoCampo::Flutuante;
    case 12:
        return TipoCampo::Data;
    case 13:
    case 28:
        return TipoCampo::Hora;
    case 35:
    case 29:
        return TipoCampo::DataHora;
    case 14:
    case 37:
    case 40:
        return TipoCampo::Texto;
    case 261:
        // Sub-type 1 is taken as plain text; a blob of any other sub-type has its JSON value
        // decoded from base64.
        return subtipo == 1 ? TipoCampo::Texto : TipoCampo::Binario;
    case 23:
        return TipoCampo::Logico;
    default:
        // A code not listed is no error yet: valorcampo throws when a value arrives for such a
        // column.
        return TipoCampo::Desconhecido;
    }
}

TipoCampo tipoqt(const QMetaType &tipo)
{
    switch (tipo.id()) {
    case QMetaType::Bool:
        return TipoCampo::Logico;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TipoCampo::Inteiro;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TipoCampo::Inteiro64;
    case QMetaType::Float:
    case QMetaType::Double:
        // Provisional for a double: tiposcampos overwrites it with Flutuante where the MySQL
        // catalogue says float or double.
        return TipoCampo::Decimal;
    case QMetaType::QDate:
        return TipoCampo::Data;
    case QMetaType::QTime:
        return TipoCampo::Hora;
    case QMetaType::QDateTime:
        return TipoCampo::DataHora;
    case QMetaType::QByteArray:
        return TipoCampo::Binario;
    case QMetaType::QString:
        return TipoCampo::Texto;
    default:
        return TipoCampo::Desconhecido;
    }
}

} // namespace

// ---- kinds of the columns ----

QList<TipoCampo> tiposcampos(TConexao &conexao, const QString &tabela, const QStringList &campos)
{
    // Names are kept in upper case on both the filling and the reading side, so the case the
    // database or the caller uses does not matter.
    QHash<QString, TipoCampo> porNome;
    conexao.conecta();
    if (conexao.ehMySql()) {
        const QSqlRecord registro = conexao.registro(tabela);
        for (int i = 0; i < registro.count(); ++i)
            porNome.insert(registro.fieldName(i).toUpper(), tipoqt(registro.field(i).metaType()));
        // The driver gives a DECIMAL and a DOUBLE the same type: the catalogue tells them apart.
        Dataset flutuantes(&conexao);
        // This pass has to come after the one above: inserting a key that is already there
        // replaces its kind, which is how Flutuante takes the place of Decimal.
        flutuantes.open("select column_name as campo from information_schema.columns where "
                        "table_schema=database() and lower(table_name)=" +
                        quoted(tabela.trimmed().toLower()) + " and lower(data_type) in (" +
                        quoted(QStringLiteral("float")) + "," + quoted(QStringLiteral("double")) +
                        ")");
        for (; !flutuantes.eof(); flutuantes.next())
            porNome.insert(flutuantes.field(0).asString().trimmed().toUpper(),
                           TipoCampo::Flutuante);
    } else {
        // NUMERIC and DECIMAL are integers with a negative scale; text blobs are sub-type 1.
        Dataset catalogo(&conexao);
        // Firebird keeps a column's type in rdb$fields, under the domain named by
        // rdb$field_source, hence the join.
        catalogo.open("select trim(rf.rdb$field_name) as campo, f.rdb$field_type as tipo, "
                      "f.rdb$field_sub_type as subtipo, f.rdb$field_scale as escala "
                      "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                      "rf.rdb$field_source "
                      "where lower(rf.rdb$relation_name) = " +
                      quoted(tabela.trimmed().toLower()));
        for (; !catalogo.eof(); catalogo.next())
            porNome.insert(catalogo["campo"].asString().trimmed().toUpper(),
                           tipofirebird(catalogo["tipo"].asInteger(),
                                        catalogo["subtipo"].asInteger(),
                                        catalogo["escala"].asInteger()));
    }
    // One kind per requested column, in the order of campos. A name the table does not have, such
    // as an alias in a select, becomes Desconhecido.
    QList<TipoCampo> tipos;
    for (const QString &campo : campos)
        tipos << porNome.value(campo.toUpper(), TipoCampo::Desconhecido);
    return tipos;
}

// ---- JSON array into a dataset ----

void jsonarrayparadataset(Dataset &dataset, const Json &json, const QList<TipoCampo> &tipos)
{
    // For callers that read the kinds beforehand. They must do so when they clear the dataset's
    // update table, because the other overload would then take every column as text.
    elementosparadataset(dataset, json, tipos);
}

void jsonarrayparadataset(Dataset &dataset, const Json &json)
{
    QList<TipoCampo> tipos;
    // Without a connection or an update table there is no catalogue to ask, so every column is
    // taken as text.
    if (dataset.conexao() && !dataset.tabelaAtualizacao().isEmpty())
        tipos = tiposcampos(*dataset.conexao(), dataset.tabelaAtualizacao(), dataset.fieldNames());
    else
        for (int i = 0; i < dataset.fieldCount(); ++i)
            tipos << TipoCampo::Texto;
    elementosparadataset(dataset, json, tipos);
}

// ---- traffic API ----

QString Tgeral::getapitrafego(const QString &titulo,
                              const QString &metodo,
                              const QString &corpo,
                              const QString &endereco)
{
    // The request.
    const RequisicaoHttp requisicao =
        requisicaoapi(metodo, endereco, corpo, usuarioapitrafego, senhaapitrafego);

    // The call.
    const RespostaHttp resposta =
        chamaapi(requisicao, QStringLiteral("Aguardando a API de tráfego"));
    // On this path and in the catch below, retornoapi1 to retornoapi3 are not updated. The
    // returned text, which starts with FALSE, is what tells the outcome.
    if (!resposta.ok()) {
        gravalog(corpo);
        return QStringLiteral("FALSE: Erro na API Execute: ") + titulo + " - " + resposta.erro;
    }

    // The reply: "resultado", "mensagem" and "qtdregistros", one per line.
    QString linhas;
    try {
        const Json retorno = Json::parse(resposta.corpo.toStdString());
        if (!retorno.is_object())
            throw ErroBanco(QStringLiteral("a resposta não é um objeto JSON"));
        // "resultado" is the one part the reply must carry; absent or null, the whole call counts
        // as failed.
        const auto resultado = retorno.find("resultado");
        if (resultado == retorno.end() || resultado->is_null())
            throw ErroBanco(QStringLiteral("a resposta não traz \"resultado\""));
        // An absent or null value still fills its line with a space, so the next value keeps its
        // position for trataretorno, which turns the blank line into an empty text.
        const auto opcional = [&](const char *chave) {
            const auto it = retorno.find(chave);
            return it == retorno.end() || it->is_null() ? QStringLiteral(" ") : textojson(*it);
        };
        linhas = textojson(*resultado) + "\n" + opcional("mensagem") + "\n" +
                 opcional("qtdregistros") + "\n";
        // Both a JSON true and a text such as "True" count as success.
        const bool verdadeiro = resultado->is_boolean()
                                    ? resultado->get<bool>()
                                    : textojson(*resultado).trimmed().toUpper() == "TRUE";
        if (verdadeiro) {
            // The list is demanded only on success. A reply with a false result passes without it
            // and leaves objConsultaSQL as the previous call set it.
            const auto detalhe = retorno.find("detalhe");
            if (detalhe == retorno.end() || !detalhe->is_array())
                throw ErroBanco(QStringLiteral("a resposta não traz a lista \"detalhe\""));
            objConsultaSQL = *detalhe;
        }
    } catch (const std::exception &e) {
        const QString falha =
            QStringLiteral("FALSE: Erro na API (2): ") + titulo + " - " + textoerro(e);
        gravalog(falha);
        return falha;
    }

    // With resultado true, mensagem "ok" and no qtdregistros, the lines are "true", "ok" and a
    // space; the fields become "TRUE", "ok" and empty, and the caller receives "TRUEok".
    return trataretorno(linhas).trimmed();
}

QString Tgeral::trataretorno(const QString &texto)
{
    // "\r\n" stands first in the pattern so that a Windows line end splits once; split as two
    // ends, it would add an empty line and shift the values after it.
    static const QRegularExpression fimdelinha(QStringLiteral("\r\n|\n|\r"));
    const QStringList linhas = texto.split(fimdelinha);
    const auto linha = [&](int i) {
        // value() gives an empty text for a line that is not there, so a short text leaves the
        // later fields empty.
        const QString l = linhas.value(i);
        return l.trimmed().isEmpty() ? QString() : l;
    };
    // Only the first line is trimmed and put in upper case, ready to be compared with TRUE; the
    // other two keep their case and their spaces.
    retornoapi1 = linha(0).trimmed().toUpper();
    retornoapi2 = linha(1);
    retornoapi3 = linha(2);
    return retornoapi1 + retornoapi2 + retornoapi3;
}

// ---- JSON into a table ----

QString Tgeral::gravajsonnobanco(const QString &sql, const QString &chave, const Json &json)
{
    QString resultado = QStringLiteral("TRUE");
    // The key serves to name refused rows in the report; the insert statements do not depend on
    // it.
    const QString campochave = chave.trimmed().toUpper();
    try {
        // The callers' SQL selects the table's columns and no row.
        sqlgravajson.close();
        sqlgravajson.setSql(sql);
        sqlgravajson.open();
        // Kept in a variable because the dataset's own update table is cleared further down,
        // before the rows go in.
        const QString tabela = sqlgravajson.tabelaAtualizacao();
        if (tabela.isEmpty())
            throw ErroBanco(QStringLiteral("a consulta não indica a tabela a gravar"));

        // Rows are placed by the key column alone, when there is one.
        if (!campochave.isEmpty() && !sqlgravajson.hasField(campochave))
            throw ErroBanco(
                QStringLiteral("%1: Field '%2' not found").arg(sqlgravajson.nome(), campochave));
        // The kinds are read before any row is added: they come from the real table, and a failure
        // here leaves the table untouched by this method.
        const QList<TipoCampo> tipos = tiposcampos(conexao, tabela, sqlgravajson.fieldNames());

        // The rows are held in the dataset and written once all of them converted, each
        // through the central writer. A row the database refuses is counted and reported:
        // the caller has already emptied the table, so an import that lost rows must say so.
        sqlgravajson.setTabelaAtualizacao({}, {});
        jsonarrayparadataset(sqlgravajson, json, tipos);
        QStringList recusados;
        QString primeirarecusa;
        int linha = 0;
        for (sqlgravajson.first(); !sqlgravajson.eof(); sqlgravajson.next()) {
            ++linha;
            const QString insert = instrucaoinsert(tabela, sqlgravajson);
            // A row with no values is counted in linha but is neither written nor reported. A
            // refusal does not stop the loop, so the rows after it are still tried.
            if (insert.isEmpty() || gravabanco(insert)) continue;
            // Must come before the append below: the empty list is what marks the first refusal,
            // whose reason is the only one reported.
            if (recusados.isEmpty()) primeirarecusa = ultimafalhagravacao();
            // With the key CODIGO a row is named like "CODIGO 15"; without a key it is named by
            // its position, counting from 1.
            recusados << (campochave.isEmpty()
                              ? QString::number(linha)
                              : campochave + " " + sqlgravajson[campochave].asString());
        }
        sqlgravajson.close();
        if (!recusados.isEmpty())
            throw ErroBanco(QStringLiteral("%1 de %2 registro(s) recusado(s) pelo banco na tabela "
                                           "%3: %4 (primeira recusa: %5)")
                                .arg(recusados.size())
                                .arg(linha)
                                .arg(tabela, listarecusados(recusados), primeirarecusa));
    } catch (const std::exception &e) {
        // sqlgravajson is shared, so it is closed on failure too and keeps no rows from a broken
        // import.
        sqlgravajson.close();
        // The failure is logged and returned, not thrown: a caller must take any text other than
        // TRUE as a failure.
        resultado = QStringLiteral("Erro ao gravar dados do objeto Json: ") + textoerro(e);
        gravalog(resultado);
    }
    return resultado;
}

QStringList insercoesjson(const QString &sql, const Json &json)
{
    // A dataset of its own keeps this function apart from the shared sqlgravajson, so whatever
    // that one has open is not disturbed.
    Dataset ds(geral ? &geral->conexao : nullptr, QStringLiteral("insercoesjson"));
    ds.open(sql);
    const QString tabela = ds.tabelaAtualizacao();
    if (tabela.isEmpty()) throw ErroBanco(QStringLiteral("a consulta não indica a tabela a gravar"));
    // As in gravajsonnobanco, the table name and the kinds are read before the update table is
    // cleared, since both depend on it.
    const QList<TipoCampo> tipos = tiposcampos(geral->conexao, tabela, ds.fieldNames());
    ds.setTabelaAtualizacao({}, {});
    jsonarrayparadataset(ds, json, tipos);
    QStringList instrucoes;
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString insert = instrucaoinsert(tabela, ds);
        if (!insert.isEmpty()) instrucoes << insert;
    }
    // Nothing has been executed. A value that does not convert throws before this point, so the
    // caller gets the statements for the whole JSON or none.
    return instrucoes;
}

// ---- columns of a table ----

QString campostabela(const QString &tabela,
                     const QString &campotroca,
                     const QString &expressao,
                     const QString &nomessimples,
                     const QString &excluir,
                     const QString &deixafora)
{
    // Each entry is added with a comma after it; the last comma is cut at the end.
    QString lista;
    if (!geral) return lista;
    try {
        // The table's columns, from the catalogue of the database in use.
        const QString nome = tabela.toLower();
        geral->conexao.conecta();
        const bool mysql = geral->conexao.ehMySql();
        QString sql = mysql ? "SELECT COLUMN_NAME as field FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                              "TABLE_SCHEMA = DATABASE() AND TABLE_NAME=" +
                                  quoted(nome)
                            : "SELECT rdb$field_name AS field FROM rdb$relation_fields WHERE "
                              "lower(rdb$relation_name)=" +
                                  quoted(nome);
        // excluir is filtered by the query, deixafora by the loop below. On Firebird the column
        // name is lowered before comparing, so excluir must come in lower case to match.
        if (!excluir.isEmpty())
            sql += (mysql ? " AND COLUMN_NAME NOT IN (" : " and lower(rdb$field_name) NOT IN (") +
                   quoted(excluir) + ")";
        // In the table's own order, so the list reads as the table does.
        sql += mysql ? " ORDER BY ORDINAL_POSITION" : " order by rdb$field_position";
        Dataset campos(&geral->conexao);
        campos.open(sql);

        // Each column as the select list wants it: replaced, left out, plain or max().
        const QString troca = campotroca.trimmed().toLower();
        const QString fora = deixafora.trimmed().toLower();
        for (; !campos.eof(); campos.next()) {
            const QString campo = campos.field(0).asString().trimmed().toLower();
            // For columns codigo, preco and nome, with preco replaced by 0 and nomessimples not
            // "SIM", the result is "max(codigo) as codigo,0 as preco,max(nome) as nome".
            if (campo == troca) {
                // deixafora wins over the replacement: a column named in both does not appear at
                // all.
                if (campo != fora) lista += expressao + " as " + campo + ",";
            } else if (campo != fora) {
                lista +=
                    nomessimples == "SIM" ? campo + "," : "max(" + campo + ") as " + campo + ",";
            }
        }
    } catch (const std::exception &e) {
        // After the message the function still returns, with the columns gathered up to the
        // failure or an empty text.
        aviso(QStringLiteral("Erro na função campostabela: ") + textoerro(e));
    }
    // Takes off the last comma; on an empty list chop does nothing.
    lista.chop(1);
    return lista;
}

// ---- fiscal-document API ----

QString chamaapinota(const QString &rotina,
                     const QString &metodo,
                     const QString &endereco,
                     const QString &corpo)
{
    QString texto;
    try {
        const RespostaHttp resposta = chamaapi(
            requisicaoapi(metodo, endereco, corpo, Tgeral::usuarioapinota, Tgeral::senhaapinota),
            QStringLiteral("Aguardando a API de notas"));
        // Thrown so that a failed call goes through the same catch as a malformed reply and gets
        // the same "Erro na API: " prefix.
        if (!resposta.ok()) throw ErroBanco(resposta.erro);

        // The first element of the reply's array, line by line.
        const Json retorno = Json::parse(resposta.corpo.toStdString());
        if (!retorno.is_array()) throw ErroBanco(QStringLiteral("a resposta não é uma lista JSON"));
        // Checked before front(), which must not be called on an empty array.
        if (retorno.empty()) throw ErroBanco(QStringLiteral("a resposta veio sem nenhum registro"));
        const Json &objeto = retorno.front();
        if (!objeto.is_object())
            throw ErroBanco(QStringLiteral("o primeiro registro da resposta não é um objeto"));
        // "resultado" adds a line only when present, while the three names below take a line each
        // in any case: a space when absent, an empty line when null.
        if (auto it = objeto.find("resultado"); it != objeto.end()) texto += textojson(*it) + "\n";
        for (const char *chave : {"resultado1", "resultado2", "mensagem"}) {
            const auto it = objeto.find(chave);
            texto += (it == objeto.end() ? QStringLiteral(" ") : textojson(*it)) + "\n";
        }
    } catch (const std::exception &e) {
        // Assigned, not appended, so lines already gathered are dropped and the caller sees the
        // error alone.
        texto = QStringLiteral("Erro na API: ") + rotina + " - " + textoerro(e);
    }
    // Trimming also removes blank lines at the end: resultado "OK" and resultado1 "1" with the
    // other two absent give just "OK" and "1", so a caller cannot count on four lines.
    return texto.trimmed();
}

// ---- MD5 ----

QString geramd5(const QString &texto)
{
    QByteArray ascii;
    ascii.reserve(texto.size());
    for (const QChar c : texto)
        ascii.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    // The digest comes back as 32 hexadecimal digits in upper case, which matters to anyone
    // comparing it as text.
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex())
        .toUpper();
}
