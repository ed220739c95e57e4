#pragma once

#include "core/money.h"

#include <QString>
#include <span>

// What the card flow of the sale screen computes and writes, apart from the screen: the
// driver's text buffers, the dial-up request's 800 group, the amounts the managers take, and
// the texts of the tef rows.

// Fills the buffer with zeros and writes the low byte of each of its first size - 1
// characters of the text from its start.
void c_str(std::span<char> buffer, const QString &texto);

// The 800 records of a dial-up card request for the method's card kind, interest and fixed
// instalments ("800-001 = 0\r800-003 = 1\r800-004 = 3"); empty for the kinds that send none.
QString registro800tef(const QString &tipotefdedicado, const QString &tipojuros, int qtparcelastef);

// An amount as the managers take it: the digits of its text with two decimals ("1200" for
// 12,00, "005" for 0,05, "123456" for 1.234,56).
QString digitosvalor(Money valor);

// The file-exchange manager a method names: 0 "TEFDISCADO", 1 "TECBAN", 2 "HIPERCARD", -1 for
// any other text (the manager chosen before stays).
int indicegerenciadortef(const QString &nome);

// The tef row of an approved dial-up transaction, not confirmed yet (cancela empty).
QString inseretefdiscado(const QString &gerenciador,
                         const QDate &data,
                         const QString &hora,
                         Money valor,
                         const QString &rede,
                         const QString &nsu,
                         const QString &texto);
// The tef row of an approved dedicated transaction.
QString inseretefdedicado(const QDate &data,
                          const QString &hora,
                          Money valor,
                          const QString &controle,
                          const QString &tipocartao,
                          const QString &texto);
// A row marked "SIM": its transaction is (or is about to be) confirmed, so it must be cancelled
// if the sale is not finished.
QString marcatef(const QString &tipodotef, const QString &nsu);
