#pragma once

#include <QString>

// Brazilian identifiers the till handles: company and personal numbers, bar codes, e-mail,
// postal codes, fiscal operation codes, telephones and the states' IBGE codes. Pure
// routines: none raises, every input gets an answer.

// True when the two check digits are right; the separators ".", "/" and "-" may be present.
// Any other character (a blank, a letter) or an empty text gives false.
bool validacnpj(const QString &cnpj);
bool validacpf(const QString &cpf);
// A GTIN of 8, 12, 13 or 14 digits with a right check digit; only the digits count.
bool validaean(const QString &codigo);
// Only the shape: something before the at sign, a domain with a dot and no blank after it.
bool validaemail(const QString &email);

// "99.999.999/9999-99" for 14 digits, else the digits alone.
QString formatacnpj(const QString &texto);
// "999.999.999-99" for 11 digits, else the digits alone.
QString formatacpf(const QString &texto);
// "99.999-999".
QString formatacep(const QString &texto);
// A CFOP as "9.999".
QString formatamilhar(const QString &texto);
// With the long-distance prefix: "(011)1234-5678".
QString formatatelefone(const QString &texto);
// Normalised and laid out by its length: "9999-9999", "99999-9999", "(99) 9999-9999",
// "(99) 99999-9999".
QString mascaratelefone(const QString &texto);
// True for a mobile number: its first digit after the area code is 6, 7, 8 or 9.
bool prefixotelefone(const QString &texto);
// The IBGE code of a state abbreviation ("SP" gives "35"), "-1" when unknown.
QString codigoufibge(const QString &uf);

// The environment of a fiscal note as the lists of notes show it, an SQL expression over the
// column (or aggregate) `coluna` that keeps it (fec_nota.tipoambiente: 1 production, 2
// homologation): "PRODUÇÃO", "HOMOLOGAÇÃO", or empty for a sale whose note kept none (no note,
// or one stored before the column). Homologation and production number their notes apart, so
// the same number may stand for one of each.
QString textoambiente(const QString &coluna);
