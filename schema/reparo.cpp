// The steps of the repair run that are no plain list: the script files an update leaves in
// the installation folder, the options of the form, the conversions and migrations and the
// stock check. Each statement goes through the run's runner, so it is passed over when the
// catalogue shows its outcome and its failure is recorded like a list's.
#include "urepara.h"

#include "core/calendario.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/inifile.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/numeracao.h"
#include "core/paths.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "lista.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <memory>

using schema::Classe;

namespace {

// A statement line of a script file: without the semicolons that end it (those inside the
// statement, in its literals or trigger bodies, stay).
QString semfinal(QString linha)
{
    // Each pass takes off one final semicolon with the blanks around it, so "UPDATE X; ;" loses
    // both. A line with no final semicolon comes back exactly as it was read, blanks included;
    // that is why a caller that looks at the first word trims it again.
    while (true) {
        const QString t = linha.trimmed();
        if (!t.endsWith(';')) return linha;
        linha = t.left(t.size() - 1);
    }
}

} // namespace

// ---- script files

std::optional<QStringList> Tfrepara::lelinhas(const QString &arquivo)
{
    // a file that cannot be read stays for a later run: deleted, its statements would be lost
    auto linhas = lelinhasdoscript("\\duvela\\" + arquivo);
    // The empty optional goes back to the caller, which returns before it reaches apaga; that
    // early return is what keeps the file on disk.
    if (!linhas) gravalog("Reparação de dados: não foi possível ler " + arquivo);
    return linhas;
}

void Tfrepara::apaga(const QString &arquivo)
{
    // The install methods look only at whether the file exists, so one that could not be removed
    // is found again by the next run and its lines are replayed.
    if (!QFile::remove(caminho("\\duvela\\" + arquivo)))
        gravalog("Reparação de dados: não foi possível apagar " + arquivo);
}

// A statement of a script file: its failure is the operator's to see (each file has its
// message), not one of the run's.
bool Tfrepara::script(const QString &sql)
{
    // The counts and the failure collected here are dropped with this local. The returned flag is
    // true only for a statement that was sent and succeeded: one passed over because the catalogue
    // shows its outcome gives false, just as a refused one does.
    schema::Resultado r;
    return m_runner.executa(sql, Classe::Local, r, QStringLiteral("script"));
}

// Runs the file line by line, one statement per line, and sorts each by its opening words.
// Anything that does not begin with DELETE, ALTER, CREATE TRIGGER or DROP is run and its outcome
// is reported. Trigger creations, ALTERs and the drops of REGPDV and ENVREC are run with no
// message if they fail. What remains, a DELETE or the drop of something else, is not sent and
// gives the warning.
void Tfrepara::instaladuvel()
{
    if (!existe(QStringLiteral("\\duvela\\duvel.sql"))) return;
    const auto linhas = lelinhas(QStringLiteral("duvel.sql"));
    if (!linhas) return;
    for (const QString &linha : *linhas) {
        const QString sql = semfinal(linha);
        // Used for the comparisons only: the statement is sent in its own case, since upper-casing
        // it would change its literals.
        const QString classe = sql.trimmed().toUpper();
        if (!classe.startsWith("DELETE") && !classe.startsWith("ALTER") &&
            !classe.startsWith("CREATE TRIGGER") && !classe.startsWith("DROP")) {
            try {
                if (script(sql)) {
                    // Statements run through script carry the Local class, which the runner does
                    // not broadcast, so this update of the products has to be repeated to the
                    // stations by hand, and only after it succeeded here.
                    if (classe.startsWith("UPDATE PRODUTOS SET CODIGONCM")) exportaestacoes(sql);
                    // The action stands without it: a trail line refused is in the error log.
                    if (m_contador < 10) (void)gravaauditoria("REPAROU DADOS: " + sql);
                } else {
                    aviso("Erro: " + sql);
                }
            } catch (const std::exception &) {
                aviso("Erro no registro: " + QString::number(m_contador));
            }
        } else if (classe.startsWith("DROP TABLE REGPDV") || classe.startsWith("CREATE TRIGGER") ||
                   classe.startsWith("ALTER") || classe.startsWith("CREATE") ||
                   classe.startsWith("DROP TABLE ENVREC")) {
            script(sql);
        } else {
            aviso(QStringLiteral(
                "O comando DELETE,DROP,CREATE e ALTER não são permitidos no duvel.sql"));
        }
        ++m_contador;
        caption("Registro: " + QString::number(m_contador));
    }
    // Reached whatever became of the single lines: a refused statement is not kept for another
    // run. The same holds for the other three files.
    apaga(QStringLiteral("duvel.sql"));
}

void Tfrepara::instalacfop()
{
    if (!existe(QStringLiteral("\\duvela\\cfop.sql"))) return;
    static const QRegularExpression quatro(QStringLiteral("^\\d{4}"));
    const auto linhas = lelinhas(QStringLiteral("cfop.sql"));
    if (!linhas) return;
    for (const QString &linha : *linhas) {
        if (!quatro.match(linha).hasMatch()) {
            aviso("Erro ao importar tabela de CFOPs " + QString::number(m_contador));
        } else {
            // The line has fixed positions: four digits, one character that is skipped, then up to
            // 150 characters of text. "5102 Venda" gives the code "5.102" and the description
            // "VENDA". The pattern above guarantees the four digits, so both cuts here are full.
            const QString codigo = linha.left(1) + "." + linha.mid(1, 3);
            const QString descricao = linha.mid(5, 150).trimmed().toUpper();
            Dataset d(&geral->conexao);
            // The row is looked up first to choose between the two statements, so importing the
            // same file again rewrites descriptions and adds no second row for a code.
            d.open(traduzsql("select * from cfop where cfop=" + quoted(codigo)));
            const QString sql = d.isEmpty() ? "insert into cfop(cfop,descricao) values(" +
                                                  quoted(codigo) + "," + quoted(descricao) + ")"
                                            : "update cfop set descricao=" + quoted(descricao) +
                                                  " where cfop=" + quoted(codigo);
            if (!script(sql))
                aviso("Erro ao importar tabela de CFOPs " + QString::number(m_contador));
        }
        ++m_contador;
        caption("Atualizando CFOPs " + QString::number(m_contador));
    }
    apaga(QStringLiteral("cfop.sql"));
}

void Tfrepara::instalacodecf()
{
    if (!existe(QStringLiteral("\\duvela\\codecf.sql"))) return;
    const auto linhas = lelinhas(QStringLiteral("codecf.sql"));
    if (!linhas) return;
    for (const QString &linha : *linhas) {
        const QString sql = semfinal(linha);
        if (!script(sql))
            aviso("Erro ao gravar " + sql + " registro: " + QString::number(m_contador));
        ++m_contador;
        caption("Atualizando codigo nacional de ecfs " + QString::number(m_contador));
    }
    apaga(QStringLiteral("codecf.sql"));
}

void Tfrepara::instalaramos()
{
    if (!existe(QStringLiteral("\\duvela\\ramos.sql"))) return;
    const auto linhas = lelinhas(QStringLiteral("ramos.sql"));
    if (!linhas) return;
    for (const QString &linha : *linhas) {
        // Nine characters of code and at least one of name are needed. "1234-5/67 Padaria" is cut
        // into the code "1234-5/67" and the name "PADARIA"; a shorter line would have a cut code
        // or no name at all.
        if (linha.size() < 10) {
            aviso("Erro ao importar tabela de Ramos/CNAEs " + QString::number(m_contador) + "\r" +
                  linha);
        } else {
            const QString cnae = linha.left(9);
            const QString nome = linha.mid(9, 200).trimmed().toUpper();
            Dataset d(&geral->conexao);
            d.open(traduzsql("select * from ramos where cnae=" + quoted(cnae)));
            // Unlike the CFOP import, a code already in the table is left with the name it has.
            // The generator is asked only inside this branch, so lines that add nothing use up no
            // number.
            if (d.isEmpty()) {
                const QString sql = "insert into ramos(codigo,cnae,nome,nomecompleto) values(" +
                                    QString::number(Pgenerator(QStringLiteral("GEN_RAMOS_ID"))) +
                                    "," + quoted(cnae) + "," + quoted(nome.left(50)) + "," +
                                    quoted(nome.left(200)) + ")";
                if (!script(sql))
                    aviso("Erro ao importar tabela de Ramos/CNAEs " + QString::number(m_contador) +
                          "\r" + sql);
            }
        }
        ++m_contador;
        caption("Atualizando RAMOS DE ATIVIDADES " + QString::number(m_contador));
    }
    apaga(QStringLiteral("ramos.sql"));
}

// ---- options

void Tfrepara::opcaogravaestoqueminimo()
{
    // The trigger is switched off around the two updates on Firebird only; on MySQL the updates
    // are sent alone. The result of the updates is not looked at before the trigger is switched
    // on, so a refused update does not leave it off. It ends active even if it was inactive
    // before.
    const bool firebird = geral->tipobancodedados != 2;
    // each statement committed on its own: Firebird applies a trigger's state at commit
    if (firebird) local(QStringLiteral("ALTER TRIGGER ATUALIZAINVENTARIO INACTIVE"));
    // MAX makes the subquery yield a single value when several product codes read as the same
    // integer, as '7' and '007' do. The EXISTS keeps out stock rows that have no product, which
    // would otherwise be set to null. Only the rows of store 1 are touched.
    local(QStringLiteral(
        "UPDATE ESTOQUE E SET E.ESTOQUEMINIMO = (SELECT MAX(P.ESTOQUE_MINIMO) FROM PRODUTOS P "
        "WHERE E.CODLOJA = 1  AND CAST(P.CODIGO AS INTEGER) = E.CODIGO) WHERE E.CODLOJA = 1 AND "
        "EXISTS (SELECT 1 FROM PRODUTOS P WHERE E.CODLOJA = 1  AND CAST(P.CODIGO AS INTEGER) = "
        "E.CODIGO)"));
    local(QStringLiteral(
        "UPDATE ESTOQUE E SET E.ESTOQUEMAXIMO = (SELECT MAX(P.ESTOQUEMAXIMO) FROM PRODUTOS P "
        "WHERE E.CODLOJA = 1  AND CAST(P.CODIGO AS INTEGER) = E.CODIGO) WHERE E.CODLOJA = 1 AND "
        "EXISTS (SELECT 1 FROM PRODUTOS P WHERE E.CODLOJA = 1  AND CAST(P.CODIGO AS INTEGER) = "
        "E.CODIGO)"));
    if (firebird) local(QStringLiteral("ALTER TRIGGER ATUALIZAINVENTARIO ACTIVE"));
}

void Tfrepara::opcaoapagatrigger()
{
    local(QStringLiteral("DROP TRIGGER extcliente1"));
}

void Tfrepara::opcaoconsertatriggermysql()
{
    rodalista(QStringLiteral("consertatriggermysql"));
}

// Works on Firebird only: the deletes rank rows by rdb$db_key, the engine's own row identifier,
// because duplicates may have no other column that tells them apart.
void Tfrepara::opcaoduplicacao()
{
    Dataset notas(&geral->conexao);
    // The session's date is preferred, with the calendar's as the fallback while it is not valid.
    // The limit is exclusive: on 31 March the bound is 1 March, so notes dated later than that are
    // read.
    const QDate hoje = geral->datahoje.isValid() ? geral->datahoje : diadocalendario();
    notas.open("select numero,nome from fec_nota where data>" +
               quoted(databanco(hoje.addDays(-30))));
    for (notas.first(); !notas.eof(); notas.next()) {
        const QString nome = notas.field(1).asString();
        const QString limpo = removeaspas(limpaaspas(nome));
        // Only names that the cleaning really changes are written back, so the usual note costs no
        // statement; a null name stays null.
        if (notas.field(1).isNull() || limpo == nome) continue;
        local("update fec_nota set nome=" + quoted(limpo) +
              " where numero=" + QString::number(notas.field(0).asInteger()));
    }
    rotulo2(QStringLiteral("Excecutando comando extra"));
    local(QStringLiteral("DROP TRIGGER ATUALIZAINVENTARIO"));
    // One stock row per product and store; the other stores' rows stay. The row kept is
    // one that holds stock, the first of them (a zero row the stock option added to a
    // database without the stock key never replaces a store's count). One statement: a cut
    // leaves the table as it was or done.
    rotulo2(QStringLiteral("Executando comando extra 1/6"));
    // A row goes when another of the same product and store outranks it, first by holding stock,
    // then by a lower key. With stocks 0, 5 and 3 in key order, the 5 stays: it beats the 0 by
    // holding stock and the 3 by its key. The best row is never deleted and outranks all its
    // duplicates, so the order in which rows are removed does not matter. A null store counts as
    // store 0.
    local(QStringLiteral(
        "delete from estoque e where exists (select 1 from estoque o where o.codigo=e.codigo and "
        "coalesce(o.codloja,0)=coalesce(e.codloja,0) and (iif(coalesce(o.estoque,0)<>0,1,0)>"
        "iif(coalesce(e.estoque,0)<>0,1,0) or (iif(coalesce(o.estoque,0)<>0,1,0)="
        "iif(coalesce(e.estoque,0)<>0,1,0) and o.rdb$db_key<e.rdb$db_key)))"));
    // One customer row per code, the first
    rotulo2(QStringLiteral("Executando comando extra 2/6"));
    // A comparison with null is not true, so customers without a code are not taken for duplicates
    // of one another and stay.
    local(QStringLiteral("delete from clientes c where exists (select 1 from clientes o where "
                         "o.codigo=c.codigo and o.rdb$db_key<c.rdb$db_key)"));
    rotulo2(QStringLiteral("Executando comando extra 4/6"));
    local(QStringLiteral("update produtos set produto_servico='' where produto_servico is null"));
    rotulo2(QString());
}

void Tfrepara::opcaoinventario()
{
    // Setting a column to itself changes no value but still fires the update triggers of each row.
    // The third statement also turns a null stock into 0. These run before the sums below, which
    // read the stock rows they leave.
    local(QStringLiteral("update produtos set unidade=unidade"));
    local(QStringLiteral("update grade set grade.quantidade=quantidade"));
    local(QStringLiteral("update estoque set estoque=coalesce(estoque,0)+0"));
    Dataset grades(&geral->conexao);
    grades.open(QStringLiteral(
        "select max(codigoproduto) as codigoproduto from grade group by grade.codigoproduto"));
    std::unique_ptr<Taguarde1> janela(new Taguarde1);
    janela->Label1->setText(QStringLiteral("Consertando Grades"));
    janela->setTexto(QStringLiteral("Consertando Grades"));
    janela->setProgresso(1, qMax(1, grades.recordCount()));
    const QString l = QString::number(loja());
    int n = 1;
    for (grades.first(); !grades.eof(); grades.next()) {
        // A parent product 500 with variants 501 and 502 holding 4 and 6 gets 10 in its own row.
        // Stock rows with no store count as store 1 on both sides, and a parent whose variants
        // have no stock row gets 0 rather than null, because the sum over nothing is null.
        const QString p = QString::number(grades.field(0).asInteger());
        // this store's variants into this store's row of the parent
        local("update estoque set estoque=(select coalesce(sum(estoque.estoque),0) from grade "
              "join estoque on estoque.codigo=grade.codigo and coalesce(estoque.codloja,1)=" +
              l + " where grade.codigoproduto=" + p + ") where codigo=" + p +
              " and coalesce(codloja,1)=" + l);
        janela->setProgresso(++n, qMax(1, grades.recordCount()));
    }
}

void Tfrepara::opcaocriarncm()
{
    try {
        // The table is emptied first so that no duplicate or null code can stop the unique index,
        // the NOT NULL flag or the key. NOT NULL comes before the key because Firebird refuses a
        // primary key on a nullable column. The table is left empty here.
        local(QStringLiteral("delete from ncm"));
        local(QStringLiteral("CREATE UNIQUE INDEX NCM_COD ON NCM (CODNCM)"));
        local(QStringLiteral("ALTER TABLE NCM ALTER CODNCM SET NOT NULL"));
        local(QStringLiteral("alter table ncm add constraint PK_NCM_IDX1 primary key (CODNCM)"));
    } catch (const std::exception &) {
        // this repair ends, the run goes on
    }
}

void Tfrepara::opcaofichatecnica()
{
    caption(QStringLiteral("Consertando Aplicação/Ficha técnica"));
    // Each column is widened through a copy: add the copy, fill it, drop the original, rename the
    // copy. Names are in upper case because the catalogue query compares them as stored. A step
    // that fails moves on to the other column and leaves this one for a later run to resume.
    for (const QString &coluna : {QStringLiteral("APLICACAO"), QStringLiteral("FICHATECNICA")}) {
        // where a conversion cut short stopped, read from the catalogue
        auto tipo = [&](const QString &c) {
            // Gives type and length joined, or an empty text when the column does not exist, so
            // the same call also serves as the test of existence. A column made by the
            // VARCHAR(5000) below reads as "37/5000".
            QString t;
            Dataset d(&geral->conexao);
            d.open("select f.rdb$field_type,f.rdb$character_length from rdb$relation_fields rf "
                   "join rdb$fields f on f.rdb$field_name=rf.rdb$field_source where "
                   "rf.rdb$relation_name='PRODUTOS' and rf.rdb$field_name=" +
                   quoted(c));
            if (!d.isEmpty()) t = d.field(0).asString() + "/" + d.field(1).asString();
            return t;
        };
        const QString copia = coluna + "1";
        const QString atual = tipo(coluna);
        bool temcopia = !tipo(copia).isEmpty();
        if (!temcopia && atual == QLatin1String("37/5000")) continue; // widened already
        // While the original exists it is still the full source, so a run cut short before the
        // drop just fills the copy again. Once the original is gone this block is skipped: the
        // copy then holds the only values and must not be written to.
        if (!atual.isEmpty()) {
            if (!temcopia && !local("ALTER TABLE PRODUTOS ADD " + copia + " VARCHAR(5000)"))
                continue;
            if (!local("update produtos set " + copia + "=" + coluna)) continue;
            // The drop is reached only after the copy was filled; moving it earlier would lose the
            // texts when the update is refused.
            if (!local("ALTER TABLE PRODUTOS DROP " + coluna)) continue;
        }
        // The copy is looked up again because it may have been added just above or left by an
        // earlier run. This rename alone finishes a conversion that stopped after the drop.
        if (!tipo(copia).isEmpty()) local("ALTER TABLE PRODUTOS ALTER " + copia + " TO " + coluna);
    }
    caption(QStringLiteral("Aplicação/Ficha técnica reparado"));
}

void Tfrepara::opcaocriaestoque()
{
    if (m_aguarde) m_aguarde->hide();
    barra->show();
    Dataset lojas(&geral->conexao);
    lojas.open(traduzsql("select coalesce(codigo,0) as codigo from lojas"));
    for (lojas.first(); !lojas.eof(); lojas.next())
        vlojas << lojas.field(0).asString();
    Dataset produtos(&geral->conexao);
    produtos.open(traduzsql("select coalesce(codigo,0) as codigo from produtos order by codigo"));
    // The maximum is at least 1 because a QProgressBar whose range is 0 to 0 shows a busy
    // animation instead of progress.
    barra->setRange(0, qMax(1, produtos.recordCount()));
    barra->setValue(0);
    for (produtos.first(); !produtos.eof(); produtos.next()) {
        const QString codigo = produtos.field(0).asString().trimmed();
        // One insert for each pair of product and store: 200 products and 3 stores make 600. No
        // pair is checked beforehand; the stock key is what refuses one that exists, and on a
        // database without that key a second, zero row is added, the case opcaoduplicacao allows
        // for.
        for (const QString &l : std::as_const(vlojas))
            local("insert into estoque(codigo,codloja,estoque) values(" + quoted(codigo) + "," + l +
                  ",0)");
        barra->setValue(barra->value() + 1);
        // Lets the bar repaint during the long loop while clicks and keys wait, so the operator
        // cannot start something else from the form halfway through.
        if (isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QString resposta;
    pergunta(QString(), QStringLiteral("Estoque criado"), 2, resposta);
    barra->hide();
    local(QStringLiteral("update grade set qtpedido=0 where qtpedido is null"));
    if (m_aguarde) m_aguarde->show();
}

void Tfrepara::opcaocriaifood()
{
    if (m_aguarde) m_aguarde->hide();
    barra->show();
    rodalista(QStringLiteral("ifood"));
    QString resposta;
    pergunta(QString(), QStringLiteral("Tabelas do IFOOD criadas"), 2, resposta);
    barra->hide();
    if (m_aguarde) m_aguarde->show();
}

// ---- conversions and migrations

void Tfrepara::mudast(const QString &tabela, const QString &coluna)
{
    // Puts a zero before each two-digit code: "10" becomes "010" and "00" becomes "000". Only
    // exact two-digit values match, so a converted row is not matched again and a repeat changes
    // nothing. The column must already hold three characters.
    for (const char *codigo : {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"})
        sempre("update " + tabela + " set " + coluna + "=" + quoted(QStringLiteral("0")) + " || " +
               coluna + " where " + coluna + "=" + quoted(QString::fromLatin1(codigo)));
}

void Tfrepara::migracaost()
{
    if (!marcador()) return;
    try {
        rotulo2(QStringLiteral("Consertando nova Situação Tributária 1/6"));
        Dataset d(&geral->conexao);
        d.open("select crt from lojas where codigo=" + QString::number(loja()));
        const QString crt = d.isEmpty() ? QString() : tiraacentos(d.field(0).asString()).trimmed();
        // A store without a row or with an empty crt also takes this path. A product with csosn
        // "102" and situation "00" ends with "102" and an empty csosn, which a repeat then skips.
        // This must come before mudast, which would otherwise prefix the old code first. The
        // situation is assigned before csosn is cleared because MySQL evaluates assignments from
        // left to right.
        if (crt != QLatin1String("3"))
            sempre(QStringLiteral(
                "update produtos set situacao_tributaria=csosn,csosn='' where csosn is not null "
                "and csosn<>'' and csosn<>coalesce(situacao_tributaria,'')"));
        // These two columns are widened before mudast reaches them below, since a prefixed code of
        // three characters would not fit a narrower column.
        sempre(QStringLiteral("ALTER TABLE funcoes alter st type varchar(3)"));
        sempre(QStringLiteral("ALTER TABLE lojas alter irf_situacaotributaria type varchar(3)"));
        mudast(QStringLiteral("produtos"), QStringLiteral("situacao_tributaria"));
        rotulo2(QStringLiteral("Consertando nova Situação Tributária 2/6"));
        mudast(QStringLiteral("orcamento"), QStringLiteral("situacao_tributaria"));
        rotulo2(QStringLiteral("Consertando nova Situação Tributária 3/6"));
        mudast(QStringLiteral("prodnota"), QStringLiteral("situacao_tributaria"));
        rotulo2(QStringLiteral("Consertando nova Situação Tributária 4/6"));
        mudast(QStringLiteral("saidas"), QStringLiteral("situacao_tributaria"));
        rotulo2(QStringLiteral("Consertando nova Situação Tributária 5/6"));
        mudast(QStringLiteral("entradas"), QStringLiteral("situacao_tributaria"));
        rotulo2(QStringLiteral("Consertando nova Situação Tributária 6/6"));
        mudast(QStringLiteral("lojas"), QStringLiteral("irf_situacaotributaria"));
        mudast(QStringLiteral("funcoes"), QStringLiteral("st"));
        rotulo2(QString());
    } catch (const std::exception &) {
        // this repair ends, the run goes on
    }
}

void Tfrepara::convertenronotanfse()
{
    // A number of a service note kept as DOUBLE becomes an integer column with its values:
    // copied first, the old column dropped only when the copy is there. Each step is read
    // back from the catalogue, so a conversion cut short goes on where it stopped.
    QString tipo, copia;
    tipocampo(QStringLiteral("nronotanfse"), QStringLiteral("fec_nota"), tipo);
    tipocampo(QStringLiteral("nronotanfse1"), QStringLiteral("fec_nota"), copia);
    if (tipo == QLatin1String("DOUBLE")) {
        caption(QStringLiteral("Convertendo numeração de NFS-e"));
        if (copia.isEmpty() &&
            !local(QStringLiteral("ALTER TABLE fec_nota ADD nronotanfse1 INTEGER")))
            return;
        // Only rows whose copy is still null are filled, so a resumed run does not redo those
        // done. If it fails, the old column stays and nothing is lost.
        if (!local(QStringLiteral("update fec_nota set nronotanfse1=cast(nronotanfse as integer) "
                                  "where nronotanfse is not null and nronotanfse1 is null")))
            return;
        // The result is not tested, because a run cut short after this point has already removed
        // the index. The column drop that follows decides whether the conversion goes on.
        local(QStringLiteral("DROP INDEX FEC_NOTA_IDX8"));
        if (!local(QStringLiteral("ALTER TABLE fec_nota drop nronotanfse"))) return;
        // Both variables are brought to the state the statements have just produced, so the
        // condition below leads to the rename without reading the catalogue again. A resumed run
        // that finds only the copy arrives there directly.
        copia = QStringLiteral("INTEGER");
        tipo.clear();
    }
    if (tipo.isEmpty() && !copia.isEmpty())
        local(QStringLiteral("ALTER TABLE fec_nota ALTER nronotanfse1 TO nronotanfse"));
}

void Tfrepara::convertenronotafe()
{
    // the root marker, beside the installation folder: not the installation's own marker
    if (!existe(QStringLiteral("\\multilo.tmp"))) return;
    bool converteu = false;
    // Each table has its text column renamed to provisorio and a new integer nronotafe added. An
    // existing provisorio marks a conversion already begun, which skips the rename and adds the
    // integer column only if it is missing. The old texts stay in provisorio, as nothing here
    // drops it.
    for (const QString &tabela : {QStringLiteral("fec_nota"), QStringLiteral("fec_saidas")}) {
        QString tipo, provisorio;
        tipocampo(QStringLiteral("nronotafe"), tabela, tipo);
        tipocampo(QStringLiteral("provisorio"), tabela, provisorio);
        // only a number kept as text is converted (or one whose conversion was cut short)
        if (provisorio.isEmpty() && tipo != QLatin1String("VARYING") &&
            tipo != QLatin1String("TEXT"))
            continue;
        if (provisorio.isEmpty() &&
            !local("ALTER TABLE " + tabela + " ALTER nronotafe TO provisorio"))
            continue;
        tipocampo(QStringLiteral("nronotafe"), tabela, tipo = QString());
        if (tipo.isEmpty()) local("alter table " + tabela + " add nronotafe integer");
        converteu = true;
    }
    if (!converteu) return;
    if (m_aguarde) m_aguarde->setTexto(QStringLiteral("Consertando numeração"));
    QString tem;
    tipocampo(QStringLiteral("provisorio"), QStringLiteral("fec_nota"), tem);
    if (!tem.isEmpty()) {
        Dataset d(&geral->conexao);
        d.open(traduzsql("select numero,nronotafe,provisorio from FEC_NOTA where provisorio is "
                         "not null and provisorio<>''"));
        // Nine digits at most keep the value within a 32-bit int: 999999999 fits, while ten digits
        // might not. Leading zeros vanish in the conversion, so "000123" becomes 123. A text that
        // does not match is logged and its number, if still null, ends as 0 through the updates
        // after the loop.
        static const QRegularExpression inteiro(QStringLiteral("^\\d{1,9}$"));
        int n = 0;
        for (d.first(); !d.eof(); d.next()) {
            gauge(++n, qMax(1, d.recordCount()));
            if (d.field(0).isNull()) continue;
            const QString numero = QString::number(d.field(0).asInteger());
            const QString texto = d.field(2).asString().trimmed();
            if (!inteiro.match(texto).hasMatch()) {
                gravalog("Reparação de dados: número de nota não numérico na venda " + numero +
                         ": " + texto);
                continue;
            }
            const QString valor = QString::number(texto.toInt());
            // The sale's number links the two tables, so both receive the value read from
            // fec_nota; the provisorio of fec_saidas itself is not read.
            local("update FEC_NOTA set nronotafe=" + valor + " where numero=" + numero);
            local("update FEC_SAIDAS set nronotafe=" + valor + " where numero=" + numero);
        }
    }
    if (m_aguarde) m_aguarde->setTexto(QStringLiteral("Aguarde um pouco mais..."));
    local(QStringLiteral("update fec_nota set nronotafe=0 where nronotafe is null"));
    local(QStringLiteral("update fec_saidas set nronotafe=0 where nronotafe is null"));
}

void Tfrepara::codigosestacoes()
{
    sempre(QStringLiteral("update maquinas set codigo=codigo"));
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select coalesce(codigo,0) as codigo,nserie,nomecomputador,"
                          "coalesce(codloja,0) as codloja from maquinas where "
                          "coalesce(codigo,0)<>0"));
    for (d.first(); !d.eof(); d.next()) {
        const QString codigo = QString::number(d.field(0).asInteger());
        const QString serie = quoted(d.field(1).asString());
        const QString codloja = QString::number(d.field(3).asInteger());
        // Only registers that have no machine code yet are filled. If two machines share serial
        // and store, the first one read gives its code and the second finds nothing left to
        // change.
        sempre("update regpdv set codmaquina=" + codigo + " where nserie=" + serie +
               " and codloja=" + codloja + " and coalesce(codmaquina,0)=0");
        // This goes to the other stations and is not run here. The last condition makes it touch
        // nothing on a station that already has the same code.
        exportaestacoes("update maquinas set codigo=" + codigo + " where nserie=" + serie +
                        " and codloja=" + codloja + " and nomecomputador=" +
                        quoted(d.field(2).asString()) + " and codigo<>" + codigo);
    }
}

// The store's row as the run left it, with the columns it added: what comes after in this run
// (the stock check) and the screens opened afterwards read the store from here.
void Tfrepara::recarregaloja()
{
    // Read aside: a read that fails leaves the row read before, never no store.
    Dataset lida(geral->clientlojas.conexao());
    lida.open(traduzsql("select * from lojas where codigo=" + QString::number(loja())));
    geral->clientlojas.copiaDe(lida);
}

void Tfrepara::multilojas()
{
    if (!marcador()) return;
    if (m_aguarde) m_aguarde->setTexto(QStringLiteral("Atualização do módulo Multi-lojas"));
    gauge(0, 10);
    static const char *const tabelas[] = {
        "andaos",       "cotacao",    "entradas",  "entregas",  "fcaixa",   "fecorca",
        "fec_entradas", "fec_saidas", "liberacao", "minimo",    "oleo",     "orcamento",
        "os",           "pagar",      "pdv",       "precosfor", "fec_nota", "prodnota",
        "receber",      "recparcial", "regpdv",    "reserva",   "saidas",   "tipovend",
        "tipovorc",     "lanbanco"};
    int n = 0;
    for (const char *t : tabelas) {
        const QString tabela = QString::fromLatin1(t);
        // Rows with a null or zero store are given to store 1; a row that names its store is kept,
        // so running this again does no harm.
        local("update " + tabela + " set codloja=1 where coalesce(codloja,0)=0");
        if (tabela == QLatin1String("fec_nota"))
            local(QStringLiteral("update fec_nota set data_emissao_nf=data,data_saida_nf=data "
                                 "where coalesce(nronotafe,0)>0 and data_emissao_nf is null"));
        ++n;
        // The 26 tables move the gauge from 1 to 8, one step for every third table, and the call
        // at the end takes it to 10. The minimum keeps it within the scale if the list grows.
        if (n % 3 == 0) gauge(qMin(10, n / 3), 10);
    }
    local(QStringLiteral(
        "update produtos set modalidadebasedecalculo=0 where modalidadebasedecalculo is null"));
    gauge(10, 10);
}

void Tfrepara::verificaestoque()
{
    Dataset d(&geral->conexao);
    d.open(QStringLiteral("select coalesce(count(*),0) as qt from estoque"));
    const int qt = d.field(0).asInteger();
    const QString l = QString::number(loja());
    d.open("select gravouestoqueloja from lojas where codigo=" + l);
    const QString marcada = d.isEmpty() ? QString() : d.field(0).asString().trimmed();
    // Both conditions are needed: a store marked SIM whose stock table is empty is processed
    // again. The count covers the stock of all stores, while the mark belongs to this one.
    if (marcada == QLatin1String("SIM") && qt != 0) return;
    // The two updates keep every value and serve to fire the update triggers of products and
    // variants. The mark is written after them, so a run cut short in between repeats the work
    // next time.
    local(QStringLiteral("update produtos set estoque=estoque"));
    local(QStringLiteral("update grade set quantidade=quantidade"));
    local("update lojas set gravouestoqueloja='SIM' where codigo=" + l);
}
