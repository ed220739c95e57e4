// A dedicated TEF driver library for the tests, exporting the 21 entry points the till binds.
// Its folder is DUVELA_DPOS8_DIR. Each complete transaction, cancellation and confirmation takes
// the next line of its control file, "controle.txt", whose first word names the call (CREDITO,
// DEBITO, VOUCHER, CANCELAMENTO, CONFIRMA) or "*":
//   aprova [controle=NNNNNN] [seq=NNN]   approved; the receipt goes to CUPONS\<control>.<seq>
//   recusa [status=N]                    refused with that status
//   trava [controle=] [seq=]             approved, then held inside the call (the driver's own
//                                        prompts) until "libera" appears; "travado" meanwhile
//                                        (a confirmation held so confirms when let go)
//   lanca                                a transaction that fails inside the driver by a C++
//                                        exception, nothing noted
// Without a line, a call is approved. Its ledger, "razao.txt", holds one line per transaction:
// "control;kind;value;state;original", the state APROVADA (not confirmed), CONFIRMADA, DESFEITA
// or CANCELADA. FinalizaTransacao undoes what was not confirmed. Built without
// SEM_CONFIRMA_CARTAO it exports "ConfirmaCartao" too, and without SEM_TRANSACOES_COMPLETAS the
// three complete transactions.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The environment is read at each call; without the variable the current directory is used.
fs::path pasta()
{
    const char *p = std::getenv("DUVELA_DPOS8_DIR");
    return p ? fs::path(p) : fs::path(".");
}

// A file that cannot be opened reads as no lines, so an absent script or ledger counts as empty.
// The carriage return that grava writes is taken off again.
std::vector<std::string> linhas(const fs::path &arquivo)
{
    std::vector<std::string> l;
    std::ifstream f(arquivo);
    std::string s;
    while (std::getline(f, s)) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        l.push_back(s);
    }
    return l;
}

// Written beside the target and renamed over it, so a reader finds the old file or the new one,
// not half of one. The inner scope closes the stream, flushing it, before the rename.
void grava(const fs::path &arquivo, const std::vector<std::string> &l)
{
    const fs::path tmp = arquivo.string() + ".novo";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        for (const std::string &s : l)
            f << s << "\r\n";
    }
    fs::rename(tmp, arquivo);
}

// The parts between separators; blanks between words are one separator, while every ';'
// counts (a field may be empty).
std::vector<std::string> divide(const std::string &s, char sep)
{
    std::vector<std::string> r;
    size_t inicio = 0;
    // Runs one past the last character so that the final part is closed too:
    // "000001;CREDITO;1000;APROVADA;" gives five parts, the last one empty, as razao needs.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != sep) continue;
        const std::string p = s.substr(inicio, i - inicio);
        if (!p.empty() || sep == ';') r.push_back(p);
        inicio = i + 1;
    }
    return r;
}

// The defaults are what a call without a script line gets: approval with no options.
struct Passo
{
    std::string acao = "aprova";
    std::map<std::string, std::string> opcoes;
};

// Takes the first line naming the call or "*" and rewrites the script without it, so a line serves
// once. With "DEBITO recusa" above "* aprova", a CREDITO call takes the second line and leaves the
// first waiting. Lines of fewer than two words are passed over and stay.
Passo roteiro(const std::string &chamada)
{
    const fs::path arquivo = pasta() / "controle.txt";
    std::vector<std::string> todas = linhas(arquivo);
    for (size_t i = 0; i < todas.size(); ++i) {
        const std::vector<std::string> partes = divide(todas[i], ' ');
        if (partes.size() < 2 || (partes[0] != chamada && partes[0] != "*")) continue;
        todas.erase(todas.begin() + long(i));
        grava(arquivo, todas);
        Passo p;
        p.acao = partes[1];
        for (size_t k = 2; k < partes.size(); ++k) {
            // Split at the first "=", so a value may hold another; a word without one is ignored.
            const size_t igual = partes[k].find('=');
            if (igual != std::string::npos)
                p.opcoes[partes[k].substr(0, igual)] = partes[k].substr(igual + 1);
        }
        return p;
    }
    return {};
}

// A line starts as APROVADA and becomes CONFIRMADA or DESFEITA; a confirmed sale becomes CANCELADA
// once its cancellation is confirmed. The field original is filled only for a cancellation, with
// the control of its sale.
struct Transacao
{
    std::string controle, tipo, valor, estado, original;
};

std::vector<Transacao> razao()
{
    std::vector<Transacao> r;
    for (const std::string &l : linhas(pasta() / "razao.txt")) {
        const std::vector<std::string> c = divide(l, ';');
        // Shorter lines are dropped, and the next gravarazao leaves them out of the file.
        if (c.size() >= 5) r.push_back({c[0], c[1], c[2], c[3], c[4]});
    }
    return r;
}

void gravarazao(const std::vector<Transacao> &r)
{
    std::vector<std::string> l;
    for (const Transacao &t : r)
        l.push_back(t.controle + ";" + t.tipo + ";" + t.valor + ";" + t.estado + ";" + t.original);
    grava(pasta() / "razao.txt", l);
}

// Pads with zeros on the left and keeps the last six characters: "42" gives "000042", "1234567"
// gives "234567", and null gives "000000".
std::string seisdigitos(const char *texto)
{
    std::string s(texto ? texto : "");
    s = s.substr(0, std::min<size_t>(s.find('\0'), s.size()));
    s = "000000" + s;
    return s.substr(s.size() - 6);
}

// Each receipt is also written to ULTIMO.prn, which therefore holds the newest one.
void comprovante(const std::string &nome, const std::vector<std::string> &l)
{
    fs::create_directories(pasta() / "CUPONS");
    grava(pasta() / "CUPONS" / nome, l);
    grava(pasta() / "CUPONS" / "ULTIMO.prn", l);
}

// Waits without a time limit. "libera" is removed on the way out so that the next hold waits for a
// new one, while "travado" stays in the folder.
void segura()
{
    {
        std::ofstream(pasta() / "travado") << "1\n";
    }
    while (!fs::exists(pasta() / "libera"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fs::remove(pasta() / "libera");
}

// The ledger and the receipt are written before the hold, and the control number is handed over
// after it. A till killed while held thus leaves an approved transaction whose number it has not
// received.
[[maybe_unused]] int transacao(const std::string &tipo, const char *valor, char *controle)
{
    const Passo p = roteiro(tipo);
    if (p.acao == "lanca") throw std::runtime_error("falha interna do driver");
    if (p.acao == "recusa") {
        const auto s = p.opcoes.find("status");
        return s == p.opcoes.end() ? 5 : std::atoi(s->second.c_str());
    }
    std::vector<Transacao> r = razao();
    std::string numero = p.opcoes.count("controle") ? p.opcoes.at("controle") : std::string();
    if (numero.empty()) {
        char b[16];
        // The number is the count of ledger lines plus one, cancellations included: three lines
        // give "000004".
        std::snprintf(b, sizeof b, "%06zu", r.size() + 1);
        numero = b;
    }
    const std::string seq = p.opcoes.count("seq") ? p.opcoes.at("seq") : "000";
    r.push_back({numero, tipo, valor ? valor : "", "APROVADA", ""});
    gravarazao(r);
    comprovante(numero + "." + seq, {"TEF DEDICADO " + tipo, "CONTROLE " + numero,
                                     std::string("VALOR ") + valor, "VIA CLIENTE"});
    if (p.acao == "trava") segura();
    // The caller's buffer needs room for the number and its terminating null, seven bytes for six
    // digits.
    std::strcpy(controle, numero.c_str());
    return 0;
}

// Confirms the first pending line that matches, so confirming the same sale twice returns 2 the
// second time. With qualquer set, a pending cancellation is also found by the control of its sale:
// "000001" confirms the line "000001C" and turns the confirmed sale 000001 into CANCELADA.
int confirma(const char *buffer, bool qualquer)
{
    const Passo p = roteiro("CONFIRMA");
    if (p.acao == "recusa") return 5;
    // Held before the ledger is read, so the confirmation works on the ledger as it stands on
    // release.
    if (p.acao == "trava") segura();
    const std::string numero = seisdigitos(buffer);
    std::vector<Transacao> r = razao();
    for (Transacao &t : r) {
        if (t.estado != "APROVADA") continue;
        const bool cancelamento = qualquer && t.tipo == "CANCELAMENTO" && t.original == numero;
        if (t.controle != numero && !cancelamento) continue;
        t.estado = "CONFIRMADA";
        if (cancelamento)
            for (Transacao &o : r)
                if (o.controle == numero && o.estado == "CONFIRMADA" && o.tipo != "CANCELAMENTO")
                    o.estado = "CANCELADA";
        gravarazao(r);
        return 0;
    }
    return 2;
}

} // namespace

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the build hides symbols.
#define DPOS extern "C" __attribute__((visibility("default")))

// Like the other entry points that just return 0, it can be bound and called without taking a
// script line or touching the ledger.
DPOS int TransacaoCheque()
{
    return 0;
}
DPOS int TransacaoCartaoCredito()
{
    return 0;
}
// With false, only a line's own control number matches, so a pending cancellation is not confirmed
// through here.
DPOS int ConfirmaCartaoCredito(char *c)
{
    return confirma(c, false);
}
DPOS int TransacaoCartaoDebito()
{
    return 0;
}
DPOS int ConfirmaCartaoDebito(char *c)
{
    return confirma(c, false);
}
DPOS int TransacaoCartaoVoucher()
{
    return 0;
}
DPOS int ConfirmaCartaoVoucher(char *c)
{
    return confirma(c, false);
}
DPOS int TransacaoPreAutorizacaoCartaoCredito()
{
    return 0;
}
DPOS int TransacaoConsultaParcelas()
{
    return 0;
}
DPOS int ObtemLogUltimaTransacao()
{
    return 0;
}
DPOS void InicializaDPOS() {}
DPOS int FinalizaDPOS()
{
    return 0;
}
DPOS int TransacaoManualPOSCompleta()
{
    return 0;
}

// Only a sale that is CONFIRMADA or DESFEITA can be cancelled; one still pending, already
// cancelled or unknown gives 5. The sale's own state does not change until the cancellation is
// confirmed.
DPOS int TransacaoCancelamentoPagamento(char *buffer)
{
    const Passo p = roteiro("CANCELAMENTO");
    if (p.acao == "recusa") return 5;
    const std::string numero = seisdigitos(buffer);
    std::vector<Transacao> r = razao();
    for (const Transacao &t : r) {
        if (t.controle != numero || t.tipo == "CANCELAMENTO") continue;
        if (t.estado != "CONFIRMADA" && t.estado != "DESFEITA") return 5;
        // The "C" keeps the new control apart from the sale's. The loop must end here, because
        // push_back may move the elements and leave t dangling.
        r.push_back({numero + "C", "CANCELAMENTO", t.valor, "APROVADA", numero});
        gravarazao(r);
        comprovante(numero + ".000", {"CANCELAMENTO", "CONTROLE " + numero, "VIA CLIENTE"});
        return 0;
    }
    return 5;
}

DPOS int TransacaoResumoVendas(char *buffer)
{
    comprovante(seisdigitos(buffer) + ".001", {"RESUMO DE VENDAS"});
    return 0;
}

// Replaces the last receipt in ULTIMO.prn; the numbered ones stay as they were.
DPOS int TransacaoReimpressaoCupom()
{
    comprovante("ULTIMO.prn", {"REIMPRESSAO"});
    return 0;
}

#ifndef SEM_CONFIRMA_CARTAO
DPOS int ConfirmaCartao(char *c)
{
    return confirma(c, true);
}
#endif

// Pending cancellations are undone as well, and their sales keep the state they had.
DPOS int FinalizaTransacao()
{
    std::vector<Transacao> r = razao();
    for (Transacao &t : r)
        if (t.estado == "APROVADA") t.estado = "DESFEITA";
    gravarazao(r);
    return 0;
}

#ifndef SEM_TRANSACOES_COMPLETAS
// Only the value and the control buffer are used; the unnamed parameters hold their places so that
// these two arrive in the right positions.
DPOS int TransacaoCartaoCreditoCompleta(
    char *valor, char *, char *controle, char *, char *, char *, char *, char *, char *)
{
    return transacao("CREDITO", valor, controle);
}

DPOS int TransacaoCartaoDebitoCompleta(char *valor,
                                       char *,
                                       char *controle,
                                       char16_t *,
                                       char16_t *,
                                       char16_t *,
                                       char16_t *,
                                       char16_t *,
                                       char16_t *,
                                       char16_t *,
                                       char16_t *)
{
    return transacao("DEBITO", valor, controle);
}

DPOS int TransacaoCartaoVoucherCompleta(char *valor, char *, char *controle, char *)
{
    return transacao("VOUCHER", valor, controle);
}
#endif
