/*
 * Lays out the cash closing page from a Trelv18 form: the store's header, the column heading, one
 * line per payment method and a summary with the totals and the cash reconciliation. Most figures
 * are read from the form in the constructor; the sold total and the cash difference are asked of
 * it just before the summary prints, so the form has to outlive the report. For a blind count the
 * same bands are built in full and the controls that would tell what was sold are then hidden.
 * Bands are copied into RLReport1, so a change to a local band counts only if it is made before
 * the copy.
 */
#include "urel43.h"

#include "core/erros.h"
#include "core/fontedataset.h"
#include "core/mensagens.h"
#include "u_relv18.h"

using namespace relatorio;

namespace {

const QString mascara = QStringLiteral("##,##0.00");
const QString naolido = QStringLiteral("erro na leitura");

Controle rotulo(const QString &nome,
                const QString &texto,
                QRectF caixa,
                Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    Controle c;
    c.nome = nome;
    c.texto = texto;
    c.caixa = caixa;
    c.alinhamento = a;
    return c;
}

// The scope decides whether the field is added up over the current group or over the whole report,
// so one field serves both the method's line and the grand total.
Controle soma(const QString &nome, const QString &campo, QRectF caixa, Escopo escopo)
{
    Controle c;
    c.tipo = Controle::Tipo::Resultado;
    c.nome = nome;
    c.campo = campo;
    c.mascara = mascara;
    c.escopo = escopo;
    c.caixa = caixa;
    c.alinhamento = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

Controle campo(const QString &nome, const QString &campo, QRectF caixa)
{
    Controle c;
    c.tipo = Controle::Tipo::Campo;
    c.nome = nome;
    c.campo = campo;
    c.caixa = caixa;
    return c;
}

} // namespace

Tfrel43::Tfrel43(Trelv18 &f)
    : m_fechamento(f)
{
    RLReport1.titulo = QStringLiteral("Relatório Mórzan");
    // An error while building is told to the operator and not passed on: the constructor ends
    // normally and RLReport1 keeps the bands pushed up to then.
    try {
        RLReport1.dados = std::make_shared<FonteDataset>(f.clifec);
        RLReport1.bandas.push_back(cabecalholoja());
        Banda cab;
        cab.tipo = Banda::Tipo::CabecalhoColuna;
        cab.altura = 32;
        Controle cabecalho =
            rotulo(QStringLiteral("cabecalho"), QStringLiteral("Fechamento de caixa"),
                   {0, 0, 190, 6}, Qt::AlignCenter);
        cabecalho.fonte.setPointSize(12);
        cabecalho.fonte.setBold(true);
        cab.controles.push_back(cabecalho);
        cab.controles.push_back(rotulo(QStringLiteral("titulo"), f.titulo, {0, 6, 190, 5}));
        cab.controles.push_back(rotulo(QStringLiteral("titulo1"), f.titulo1, {0, 11, 190, 5}));
        cab.controles.push_back(rotulo(QStringLiteral("titulo2"), f.titulo2, {0, 16, 190, 5}));
        cab.controles.push_back(rotulo(QStringLiteral("loja"), f.loja, {0, 21, 190, 5}));
        cab.controles.push_back(
            rotulo(QStringLiteral("lcodigo"), QStringLiteral("Código"), {0, 27, 20, 5}));
        cab.controles.push_back(rotulo(QStringLiteral("lforma"),
                                       QStringLiteral("Forma de Pagamento"), {20, 27, 70, 5}));
        cab.controles.push_back(rotulo(QStringLiteral("l1"), QStringLiteral("Valor Registrado"),
                                       {90, 27, 35, 5}, Qt::AlignRight | Qt::AlignVCenter));
        cab.controles.push_back(rotulo(QStringLiteral("l10"), QStringLiteral("Valor Coletado"),
                                       {125, 27, 35, 5}, Qt::AlignRight | Qt::AlignVCenter));
        cab.controles.push_back(rotulo(QStringLiteral("l2"), QStringLiteral("Vr.Diferença"),
                                       {160, 27, 30, 5}, Qt::AlignRight | Qt::AlignVCenter));
        RLReport1.bandas.push_back(cab);

        // The method's line is the footer of a group on FORMA and no detail band is pushed, so the
        // rows of one method come out as a single line with their sums: two rows registering
        // 100.00 and 50.00 print as 150.00.
        Banda grupo;
        grupo.tipo = Banda::Tipo::RodapeGrupo;
        grupo.campogrupo = QStringLiteral("FORMA");
        grupo.altura = 5;
        grupo.controles.push_back(
            campo(QStringLiteral("forma"), QStringLiteral("forma"), {0, 0, 20, 5}));
        grupo.controles.push_back(
            campo(QStringLiteral("nomeforma"), QStringLiteral("nomeforma"), {20, 0, 70, 5}));
        grupo.controles.push_back(soma(QStringLiteral("registrado"),
                                       QStringLiteral("valorregistrado"), {90, 0, 35, 5},
                                       Escopo::Grupo));
        grupo.controles.push_back(soma(QStringLiteral("coletado"), QStringLiteral("valorcoletado"),
                                       {125, 0, 35, 5}, Escopo::Grupo));
        // each method's counted less what it should hold, as the closing's rows give it
        grupo.controles.push_back(soma(QStringLiteral("diferencaforma"),
                                       QStringLiteral("valordiferenca"), {160, 0, 30, 5},
                                       Escopo::Grupo));
        RLReport1.bandas.push_back(grupo);

        Banda resumo;
        resumo.tipo = Banda::Tipo::Resumo;
        resumo.altura = 72;
        Controle regua;
        regua.tipo = Controle::Tipo::Regua;
        regua.caixa = {0, 0, 190, 2};
        resumo.controles.push_back(regua);
        resumo.controles.push_back(
            rotulo(QStringLiteral("ltotal"), QStringLiteral("Totalização"), {20, 2, 70, 5}));
        resumo.controles.push_back(soma(QStringLiteral("totalvendido"),
                                        QStringLiteral("valorregistrado"), {90, 2, 35, 5},
                                        Escopo::Relatorio));
        resumo.controles.push_back(soma(QStringLiteral("valorcole"),
                                        QStringLiteral("valorcoletado"), {125, 2, 35, 5},
                                        Escopo::Relatorio));
        resumo.controles.push_back(soma(QStringLiteral("diferenca"),
                                        QStringLiteral("valordiferenca"), {160, 2, 30, 5},
                                        Escopo::Relatorio));
        // the methods that could not be read: no total of theirs
        resumo.controles.push_back(rotulo(QStringLiteral("lformasnaolidas"),
                                          QStringLiteral("Formas de pagamento: erro na leitura"),
                                          {90, 2, 100, 5}, Qt::AlignRight | Qt::AlignVCenter));
        // The value controls are created empty here and get their text further down by name, so a
        // name changed in this table has to change in those places and in the blind count's list
        // of hidden controls too.
        const struct
        {
            const char *rotulo, *nomerotulo, *nomevalor;
        } linhas[] = {
            {"(-) Trocos Emitidos:", "l3", "total1"},   {"(=) Total vendido:", "l4", "total2"},
            {"(+) Recebimentos:", "l5", "total3"},      {"(+) Fundo de caixa:", "l6", "total6"},
            {"(-) Pagamentos:", "l7", "total4"},        {"(-) Sangrias:", "l8", "total5"},
            {"(-) Contra-Vales:", "l9", "tcontravales"}};
        // Running height of the summary: seven lines of 5 take it from 9 to 44, the short rule
        // sits at 44, the difference at 46, the incomplete notice at 53 and the PIX line at 60,
        // which ends at 65 within the band's 72. A new line pushes down what follows and uses up
        // that remainder.
        double y = 9;
        for (const auto &l : linhas) {
            resumo.controles.push_back(rotulo(QString::fromLatin1(l.nomerotulo),
                                              QString::fromUtf8(l.rotulo), {90, y, 60, 5},
                                              Qt::AlignRight | Qt::AlignVCenter));
            resumo.controles.push_back(rotulo(QString::fromLatin1(l.nomevalor), {}, {150, y, 40, 5},
                                              Qt::AlignRight | Qt::AlignVCenter));
            y += 5;
        }
        // Copied from the full-width rule to keep its type; it gets a name because the blind count
        // has to find it and hide it.
        Controle t5 = regua;
        t5.nome = QStringLiteral("t5");
        t5.caixa = {150, y, 40, 2};
        resumo.controles.push_back(t5);
        y += 2;
        resumo.controles.push_back(rotulo(QStringLiteral("l11"),
                                          QStringLiteral("(=) Diferença no Caixa:"), {90, y, 60, 5},
                                          Qt::AlignRight | Qt::AlignVCenter));
        resumo.controles.push_back(rotulo(QStringLiteral("total7"), {}, {150, y, 40, 5},
                                          Qt::AlignRight | Qt::AlignVCenter));
        // a closing missing a figure says so under the figures it could not make
        y += 7;
        resumo.controles.push_back(rotulo(QStringLiteral("lincompleto"),
                                          QStringLiteral("Fechamento incompleto: erro na leitura"),
                                          {90, y, 100, 5}, Qt::AlignRight | Qt::AlignVCenter));
        // the PIX the store kept for no sale, below the drawer's reconciliation and in none of
        // its figures; the closing only, and only when there are some or they went unread
        y += 7;
        // An empty pixmantidos means the count went unread: the label then carries no number and
        // the value reads as an error, which is different from a count of zero.
        resumo.controles.push_back(
            rotulo(QStringLiteral("lpixmantidos"),
                   f.pixmantidos ? "PIX mantidos pela loja: " + QString::number(*f.pixmantidos)
                                 : QStringLiteral("PIX mantidos pela loja:"),
                   {90, y, 60, 5}, Qt::AlignRight | Qt::AlignVCenter));
        resumo.controles.push_back(rotulo(QStringLiteral("pixmantidos"),
                                          f.pixmantidos ? f.valorpixmantidos.toString()
                                                        : QStringLiteral("erro na leitura"),
                                          {150, y, 40, 5}, Qt::AlignRight | Qt::AlignVCenter));
        // A count of zero hides the pair, while an unread one fails the second test and stays in
        // sight with its error text. In a blind count both are hidden, read or not.
        if (f.cegos() || (f.pixmantidos && *f.pixmantidos == 0))
            for (const char *nome : {"lpixmantidos", "pixmantidos"})
                resumo.controle(QString::fromLatin1(nome))->visivel = false;
        // a figure that could not be read shows as such, and so does whatever rests on it
        const auto figura = [&f](const char *nome, Money valor) {
            // The name is the key under which the closing records a reading, not the control's
            // name: total1, for example, is looked up as troco. A wrong key would judge the figure
            // by some other reading.
            return f.lido(QString::fromLatin1(nome)) ? valor.toString() : naolido;
        };
        resumo.controle(QStringLiteral("total1"))->texto = figura("troco", f.troco);
        resumo.controle(QStringLiteral("total3"))->texto =
            figura("contasrecebidas", f.contasrecebidas);
        resumo.controle(QStringLiteral("total4"))->texto =
            figura("pagamentosnocaixa", f.pagamentosnocaixa);
        resumo.controle(QStringLiteral("total5"))->texto = figura("sangria", f.sangria);
        resumo.controle(QStringLiteral("total6"))->texto = figura("fundodecaixa", f.fundodecaixa);
        resumo.controle(QStringLiteral("tcontravales"))->texto = figura("contra", f.contra);
        // The three grand totals and the notice lformasnaolidas take up the same strip of the
        // band, from 90 to 190, so exactly one of the two sets is made visible here.
        const bool semformas = !f.lido(QStringLiteral("formas"));
        for (const char *nome : {"totalvendido", "valorcole", "diferenca"})
            resumo.controle(QString::fromLatin1(nome))->visivel = !semformas;
        resumo.controle(QStringLiteral("lformasnaolidas"))->visivel = semformas;
        resumo.controle(QStringLiteral("lincompleto"))->visivel = !f.naolidos.isEmpty();
        // The sold total and the drawer's difference are the closing form's, the same the text
        // prints: the page and the file of a run never disagree.
        resumo.antesimprimir = [this](Banda &b) {
            // Works on the band handed in, not on the local resumo, which is gone by the time the
            // report prints. An error here is told and the band still prints, with whatever text
            // the two controls had.
            try {
                Trelv18 &f = m_fechamento;
                // The sold total is the registered sum less the change, so it needs both readings:
                // 1500.00 registered and 100.00 of change give 1400.00, and with either of them
                // unread the line shows the error text instead of a false sum.
                const bool semvendido =
                    !f.lido(QStringLiteral("formas")) || !f.lido(QStringLiteral("troco"));
                b.controle(QStringLiteral("total2"))->texto =
                    semvendido ? naolido : (f.totaisformas().registrado - f.troco).toString();
                // Without a value the difference could not be worked out, and the error text takes
                // its place rather than a zero, which would read as a drawer that balances.
                const std::optional<Money> diferenca = f.diferencanocaixa();
                b.controle(QStringLiteral("total7"))->texto =
                    diferenca ? diferenca->toString() : naolido;
            } catch (const std::exception &e) {
                erro("Erro no print: " + textoerro(e));
            }
        };
        // The blind count shows what was counted, method by method, and its total: nothing of
        // what was sold, and no difference, which would tell the one counting how far off the
        // count is before it is handed in.
        if (f.cegos()) {
            // The heading band has already been copied into the report, so its controls are looked
            // up through RLReport1. The group band is changed in its local variable and copied
            // over again at the end of this block.
            for (const char *nome : {"l1", "l2"})
                if (Controle *c = RLReport1.controle(QString::fromLatin1(nome))) c->visivel = false;
            for (const char *nome : {"registrado", "diferencaforma"})
                if (Controle *c = grupo.controle(QString::fromLatin1(nome))) c->visivel = false;
            // Has to come after the lines that set the visibility of totalvendido, diferenca and
            // lincompleto, which would otherwise turn them on again. valorcole and lformasnaolidas
            // are left out of the list, so the counted total, or the notice that it could not be
            // read, still prints. The callback still writes to total2 and total7, but it changes
            // their text and not their visibility.
            for (const char *nome :
                 {"totalvendido", "diferenca",    "l3",     "l4",     "l5",
                  "l6",           "l7",           "l8",     "l9",     "l11",
                  "total1",       "total2",       "total3", "total4", "total5",
                  "total6",       "tcontravales", "total7", "t5",     "lincompleto"})
                resumo.controle(QString::fromLatin1(nome))->visivel = false;
            // Index 1 is the heading band, pushed right after the store's header at index 0; a
            // band put in between would break this lookup.
            RLReport1.bandas[1].controle(QStringLiteral("cabecalho"))->texto =
                QStringLiteral("Relatório de caixa cego");
            // The last band is still the group's at this point, because the summary is pushed
            // after this block. Pushing the summary earlier would make this line overwrite it.
            RLReport1.bandas.back() = grupo;
        }
        // The copy is taken here, after the texts, the visibility and the callback are set on the
        // local band; a later change to resumo would not reach the report.
        RLReport1.bandas.push_back(resumo);
    } catch (const std::exception &e) {
        erro("Erro no create: " + textoerro(e));
    }
}
