#include "relatoriosusuario.h"

#include "core/paths.h"
#include "core/rotinas.h"
#include "core/segredos.h"
#include "core/sqltext.h"

#include <QLocale>
#include <algorithm>

namespace relatoriosusuario {

QString entradalista(int numero, const QString &nome)
{
    return QString::number(numero).rightJustified(3, u'0') + QStringLiteral(" - ") + nome;
}

std::optional<int> numeroentrada(const QString &entrada)
{
    const qsizetype fim = entrada.indexOf(QStringLiteral(" - "));
    const QString texto = (fim < 0 ? entrada : entrada.left(fim)).trimmed();
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

namespace {

// How a text is read: the quoting and the comments of an engine. Firebird encloses literals
// in apostrophes (a doubled one stays inside), and also as q'{...}' with a delimiter of the
// writer's choice, closed by the delimiter (its pair for ( [ { <) before an apostrophe; names
// in double quotes. MySQL reads a backslash inside a literal as an escape, encloses names in
// backticks, and takes "#" for a comment as well; what "/*!" opens is code to it.
struct Leitura
{
    bool qliteral = false;
    bool barra = false;
    bool mysql = false;
};

// The words of a statement as SQL reads them: names and keywords, lower-cased, without text
// literals and comments. `citadas` gets the quoted names as words of their own (a routine may
// be called by one). A comment ends at the first line break of either kind, a literal at its
// first possible end: where a reading could differ from the engine's, the words stay visible.
// `fichas` gets every piece in its order: the words, each other character but blanks, "'" for
// a literal and "\"" for a quoted name.
QStringList palavras(const QString &sql,
                     const Leitura &l,
                     QStringList *citadas = nullptr,
                     QStringList *fichas = nullptr)
{
    QStringList r;
    QString atual;
    const auto fecha = [&] {
        if (!atual.isEmpty()) {
            r << atual.toLower();
            if (fichas) *fichas << r.last();
        }
        atual.clear();
    };
    const auto ficha = [&](const QString &f) {
        if (fichas) *fichas << f;
    };
    const qsizetype n = sql.size();
    const auto em = [&](qsizetype i) { return i < n ? sql[i] : QChar(); };
    // the end of a literal or name opened at `i` by `aspas`, at its closing quote
    const auto ate = [&](qsizetype i, QChar aspas, bool barra) {
        for (++i; i < n; ++i) {
            if (barra && sql[i] == u'\\') {
                ++i;
                continue;
            }
            if (sql[i] != aspas) continue;
            if (em(i + 1) == aspas) {
                ++i;
                continue;
            }
            break;
        }
        return i;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        const QChar proximo = em(i + 1);
        // a number ends where a letter follows its digits ("1gen_id" is 1 and gen_id to the
        // engine), so a word never hides behind one
        if (!atual.isEmpty() && atual[0].isDigit() && !c.isDigit() &&
            (c.isLetter() || c == u'_' || c == u'$'))
            fecha();
        if (l.qliteral && atual.isEmpty() && (c == u'q' || c == u'Q') && proximo == u'\'' &&
            i + 2 < n) {
            const QChar abre = sql[i + 2];
            const QChar fim = abre == u'(' ? QChar(u')')
                              : abre == u'[' ? QChar(u']')
                              : abre == u'{' ? QChar(u'}')
                              : abre == u'<' ? QChar(u'>')
                                              : abre;
            qsizetype k = i + 3;
            while (k < n && !(sql[k] == fim && em(k + 1) == u'\''))
                ++k;
            i = k + 1;
            ficha(QStringLiteral("'"));
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            atual += c;
            continue;
        }
        fecha();
        if (c == u'\'') {
            i = ate(i, c, l.barra);
            ficha(QStringLiteral("'"));
        } else if (c == u'"' || (l.mysql && c == u'`')) {
            const qsizetype fim = ate(i, c, l.barra && c == u'"');
            if (citadas) {
                QString nome = sql.mid(i + 1, fim - i - 1);
                nome.replace(QString(2, c), QString(c));
                *citadas << nome.toLower();
            }
            i = fim;
            ficha(QStringLiteral("\""));
        } else if ((c == u'-' && proximo == u'-' &&
                    (!l.mysql || i + 2 >= n || sql[i + 2].isSpace() ||
                     sql[i + 2].unicode() < 0x20)) ||
                   (l.mysql && c == u'#')) {
            // (MySQL takes "--" for a comment only before a blank)
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
        } else if (c == u'/' && proximo == u'*') {
            // MySQL runs what an executable comment holds: its words are read
            if (l.mysql && (em(i + 2) == u'!' || (em(i + 2) == u'M' && em(i + 3) == u'!'))) {
                ++i;
                continue;
            }
            i += 2;
            while (i < n && !(sql[i] == u'*' && em(i + 1) == u'/'))
                ++i;
            ++i;
        } else if (!c.isSpace()) {
            ficha(QString(c));
        }
    }
    fecha();
    return r;
}

// The engine's own reading of a statement.
Leitura leitura(Motor motor)
{
    return motor == Motor::MySql ? Leitura{false, true, true} : Leitura{true, false, false};
}

// Every reading a statement may get from the engine: Firebird's with and without the q'...'
// literals (older servers do not have them), MySQL's with and without backslash escapes (the
// server's mode may turn them off).
QList<Leitura> leituras(Motor motor)
{
    Leitura outra = leitura(motor);
    if (motor == Motor::MySql)
        outra.barra = false;
    else
        outra.qliteral = false;
    return {leitura(motor), outra};
}

} // namespace

QString palavraproibida(const QStringList &comandos, Motor motor)
{
    static const std::pair<const char *, const char *> proibidas[] = {
        {"drop", "Comando DROP é proibido para esta operação: "},
        {"insert", "Comando INSERT é proibido para esta operação: "},
        {"delete", "Comando DELETE é proibido para esta operação: "},
        {"alter", "Comando ALTER é proibido para esta operação: "},
        {"table", "Comando TABLE é proibido para esta operação: "},
    };
    std::vector<QStringList> todas;
    for (const QString &c : comandos)
        todas.push_back(palavras(c, leitura(motor)));
    for (const auto &[palavra, mensagem] : proibidas)
        for (const QStringList &p : todas)
            if (p.contains(QLatin1String(palavra))) return QString::fromUtf8(mensagem);
    return {};
}

namespace {

// Whether the words step a generator: gen_id, next value for, or a routine named.
QString passogerador(const QStringList &p, const QStringList &geradoras)
{
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i] == QLatin1String("gen_id") || p[i] == QLatin1String("nextval") ||
            p[i] == QLatin1String("setval"))
            return p[i].toUpper();
        if (p[i] == QLatin1String("next") && i + 2 < p.size() &&
            p[i + 1] == QLatin1String("value") && p[i + 2] == QLatin1String("for"))
            return QStringLiteral("NEXT VALUE FOR");
        if (geradoras.contains(p[i])) return p[i].toUpper();
    }
    return {};
}

} // namespace

namespace {

// The words of a statement in every reading the engine may give it, quoted names among them.
QStringList todaspalavras(const QString &sql, Motor motor)
{
    QStringList r;
    for (const Leitura &l : leituras(motor)) {
        QStringList citadas;
        r << palavras(sql, l, &citadas) << QString() << citadas << QString();
    }
    return r;
}

} // namespace

QString geradorproibido(const QStringList &comandos, const QStringList &geradoras, Motor motor)
{
    // What else a select reaches outside its transaction: the session the till holds its claim
    // on the database with (its named lock, its context variable), and a file on the server.
    static const std::pair<const char *, const char *> alem[] = {
        {"rdb$set_context", "altera a sessão do caixa"},
        {"release_lock", "altera a sessão do caixa"},
        {"release_all_locks", "altera a sessão do caixa"},
        {"outfile", "grava arquivo no servidor"},
        {"dumpfile", "grava arquivo no servidor"},
    };
    for (const QString &c : comandos) {
        const QStringList p = todaspalavras(c, motor);
        const QString passo = passogerador(p, geradoras);
        if (!passo.isEmpty())
            return "Comando " + passo + " é proibido para esta operação: altera geradores";
        for (const auto &[palavra, efeito] : alem)
            if (p.contains(QLatin1String(palavra)))
                return "Comando " + QString::fromLatin1(palavra).toUpper() +
                       " é proibido para esta operação: " + QString::fromUtf8(efeito);
    }
    return {};
}

namespace {

// Whether the "*" at `k` of the pieces takes every column: it does unless it stands between
// two operands (a product) or alone in parentheses (count(*)).
bool todasascolunas(const QStringList &f, qsizetype k)
{
    const QString antes = k > 0 ? f[k - 1] : QString();
    const QString depois = k + 1 < f.size() ? f[k + 1] : QString();
    if (antes == QLatin1String("(") && depois == QLatin1String(")")) return false;
    const auto palavra = [](const QString &t) {
        return !t.isEmpty() && (t[0].isLetterOrNumber() || t[0] == u'_' || t[0] == u'$');
    };
    static const QStringList inicio = {QStringLiteral("select"), QStringLiteral("distinct"),
                                       QStringLiteral("all")};
    static const QStringList fim = {QStringLiteral("from"), QStringLiteral("into")};
    const bool operandoantes = (palavra(antes) && !inicio.contains(antes)) ||
                               antes == QLatin1String(")") || antes == QLatin1String("'") ||
                               antes == QLatin1String("\"");
    const bool operandodepois =
        (palavra(depois) && !fim.contains(depois)) ||
        (!depois.isEmpty() && QStringLiteral("('\"-+:?@").contains(depois[0]));
    return !(operandoantes && operandodepois);
}

} // namespace

QString segredolido(const QStringList &comandos, Motor motor, const QStringList &leitoras)
{
    for (const QString &c : comandos) {
        const QStringList p = todaspalavras(c, motor);
        for (const QString &palavra : p)
            if (leitoras.contains(palavra))
                return "Comando " + palavra.toUpper() +
                       " é proibido para esta operação: lê senha ou chave";
        for (const QString &palavra : p)
            if (colunasecreta(palavra))
                return "Coluna " + palavra.toUpper() +
                       " é proibida para esta operação: guarda senha ou chave";
        if (p.contains(QLatin1String("load_file")))
            return QStringLiteral(
                "Comando LOAD_FILE é proibido para esta operação: lê arquivo do servidor");
        // A statement built from text at run time (Firebird's execute statement, MySQL's
        // prepare and execute immediate) names its columns and tables in literals, which no
        // reading of the words sees.
        const bool montada =
            motor == Motor::MySql
                ? p.contains(QLatin1String("prepare")) || p.contains(QLatin1String("execute"))
                : std::any_of(p.cbegin(), p.cend(), [&p](const QString &w) {
                      const qsizetype k = &w - p.constData();
                      return w == QLatin1String("execute") && k + 1 < p.size() &&
                             p[k + 1] == QLatin1String("statement");
                  });
        if (montada)
            return QStringLiteral("Comando EXECUTE é proibido para esta operação: monta a "
                                  "instrução em texto, que pode ler senha ou chave");
        QString tabela;
        for (const QString &palavra : p)
            if (tabelacomsegredo(palavra)) {
                tabela = palavra;
                break;
            }
        if (tabela.isEmpty()) continue;
        for (const Leitura &l : leituras(motor)) {
            QStringList f;
            palavras(c, l, nullptr, &f);
            for (qsizetype k = 0; k < f.size(); ++k)
                if (f[k] == QLatin1String("*") && todasascolunas(f, k))
                    return "Comando * é proibido para esta operação: a tabela " +
                           tabela.toUpper() + " guarda senhas ou chaves, nomeie as colunas";
        }
    }
    return {};
}

QStringList rotinasleitoras(const QList<QPair<QString, QString>> &fontes, Motor motor)
{
    QStringList r;
    // a view or routine using one already found reads the secret too: until nothing is added
    for (bool mais = true; mais;) {
        mais = false;
        for (const auto &[nome, fonte] : fontes) {
            const QString n = nome.trimmed().toLower();
            if (n.isEmpty() || r.contains(n)) continue;
            if (!segredolido({fonte}, motor, r).isEmpty()) {
                r << n;
                mais = true;
            }
        }
    }
    return r;
}

QStringList rotinasgeradoras(const QList<QPair<QString, QString>> &fontes)
{
    QStringList r;
    // a routine calling one already found steps a generator too: until nothing is added
    for (bool mais = true; mais;) {
        mais = false;
        for (const auto &[nome, fonte] : fontes) {
            const QString n = nome.trimmed().toLower();
            if (r.contains(n)) continue;
            if (!passogerador(todaspalavras(fonte, Motor::Firebird), r).isEmpty()) {
                r << n;
                mais = true;
            }
        }
    }
    return r;
}

QString instrucaolonga(const QStringList &comandos)
{
    for (qsizetype i = 0; i < comandos.size(); ++i)
        if (comandos[i].size() > tamanhomaximo)
            return QStringLiteral("Instrução %1 muito longa: no máximo %2 caracteres")
                .arg(i + 1)
                .arg(tamanhomaximo);
    return {};
}

QString avisolinhasgrade()
{
    return QStringLiteral("A consulta tem mais de %1 registros: a grade e a impressão levam só os "
                          "primeiros %1; a exportação grava todos")
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(linhasgrade));
}

QString avisolinhasimpressao(int instrucao)
{
    return QStringLiteral("A instrução %2 tem mais de %1 registros: a impressão leva só os "
                          "primeiros %1")
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(linhasgrade))
        .arg(instrucao);
}

namespace {

// The letters A to Z lower-cased, every other character as it is.
QString minusculas(QString t)
{
    for (QChar &c : t)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return t;
}

} // namespace

QString normaliza(const QString &comando)
{
    QString t = minusculas(comando);
    if (comando.trimmed().toUpper().left(6) != QLatin1String("SELECT"))
        t = QStringLiteral("select ") + t;
    return t;
}

std::optional<Falta> faltaentrada(const QString &comando1, const Valores &v)
{
    for (int i = 0; i < 5; ++i)
        if (comando1.contains(QStringLiteral("{param%1}").arg(i + 1)) &&
            v.parametros[size_t(i)].trimmed().isEmpty())
            return Falta{
                QStringLiteral("Esse relatório usa o parâmetro %1, favor preenchê-lo").arg(i + 1),
                i};
    for (int i = 0; i < 4; ++i)
        if (comando1.contains(QStringLiteral("{data%1}").arg(i + 1)) &&
            !v.datas[size_t(i)].isValid())
            return Falta{
                QStringLiteral("Esse relatório usa o data%1, favor preenchê-la").arg(i + 1), 5 + i};
    return std::nullopt;
}

QString substitui(QString comando, const Valores &v, bool primeiro)
{
    if (primeiro && !v.loja.trimmed().isEmpty())
        comando.replace(QStringLiteral("{paramcodloja}"), v.loja.trimmed());
    for (int i = 0; i < 5; ++i)
        comando.replace(QStringLiteral("{param%1}").arg(i + 1), v.parametros[size_t(i)].trimmed());
    for (int i = 0; i < 4; ++i)
        comando.replace(QStringLiteral("{data%1}").arg(i + 1), databanco(v.datas[size_t(i)]));
    return comando;
}

QString insercao(const Registro &r)
{
    QStringList valores{QString::number(r.codigo), quoted(r.nome),
                        quoted(r.imprimedireto ? QStringLiteral("True") : QStringLiteral("False"))};
    for (const QString &p : r.parametros)
        valores << quoted(p);
    for (const QString &d : r.datas)
        valores << quoted(d);
    for (const QString &c : r.cabparametros)
        valores << quoted(c);
    valores << quoted(r.cabdata1) << quoted(r.cabdata2) << quoted(r.bloqueia);
    for (const QString &c : r.comandos)
        valores << quoted(c);
    return QStringLiteral(
               "insert into instrucoesexporta(codigo,nome,imprimedireto,param1,param2,param3,"
               "param4,param5,data1,data2,data3,data4,cabparam1,cabparam2,cabparam3,cabparam4,"
               "cabparam5,cabdata1,cabdata2,bloqueia,comandos,comandos2,comandos3,comandos4,"
               "comandos5,comandos6,comandos7,comandos8,comandos9,comandos10) values(") +
           valores.join(u',') + u')';
}

QString atualizacao(const Registro &r)
{
    QStringList pares{QStringLiteral("nome=") + quoted(r.nome)};
    for (int i = 0; i < 10; ++i)
        pares << (i == 0 ? QStringLiteral("comandos") : QStringLiteral("comandos%1").arg(i + 1)) +
                     u'=' + quoted(r.comandos[size_t(i)]);
    for (int i = 0; i < 5; ++i)
        pares << QStringLiteral("param%1=").arg(i + 1) + quoted(r.parametros[size_t(i)]);
    pares << QStringLiteral("imprimedireto=") +
                 quoted(r.imprimedireto ? QStringLiteral("True") : QStringLiteral("False"))
          << QStringLiteral("bloqueia=") + quoted(r.bloqueia);
    for (int i = 0; i < 5; ++i)
        pares << QStringLiteral("cabparam%1=").arg(i + 1) + quoted(r.cabparametros[size_t(i)]);
    pares << QStringLiteral("cabdata1=") + quoted(r.cabdata1)
          << QStringLiteral("cabdata2=") + quoted(r.cabdata2);
    for (int i = 0; i < 4; ++i)
        pares << QStringLiteral("data%1=").arg(i + 1) + quoted(r.datas[size_t(i)]);
    return QStringLiteral("update instrucoesexporta set ") + pares.join(u',') +
           QStringLiteral(" where codigo=") + QString::number(r.codigo);
}

QString arquivodesenho(const QString &cnpj, int numero)
{
    return QStringLiteral("c:\\duvela\\relatorios\\relatorio") + sonumeros(cnpj) + u'_' +
           QString::number(numero) + extensaodesenho;
}

QString desenhoaolado(const QString &arquivo)
{
    const qsizetype barra = std::max(arquivo.lastIndexOf(u'\\'), arquivo.lastIndexOf(u'/'));
    const qsizetype ponto = arquivo.lastIndexOf(u'.');
    return (ponto > barra ? arquivo.left(ponto) : arquivo) + extensaodesenho;
}

} // namespace relatoriosusuario
