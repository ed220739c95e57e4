#!/usr/bin/env bash
# Makes the demo installation in the folder given, which must not exist yet (scripts/run.sh
# calls it for DUVELA_DIR): the template databases the build makes; the main database, a copy
# of its template with the demo data of scripts/demo.sql and the NFC-e settings of
# scripts/demonfce.sql; an A1 certificate for the demo store made here with OpenSSL; the NFC-e
# web-service list with no address of the authority; and the printers, PDF and text files of
# the folder (cupom.pdf, lpt1.txt).
#
# The demo is a till on its own, as a store without a back-office server runs it: no pdv.ini,
# so no traffic program, and the till posts each sale's stock itself. Its main database also
# answers for the server (the store's homologation counter lives in its own store row).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
destino=${1:?usage: scripts/demo.sh FOLDER}
if [ -e "$destino" ]; then
  echo "$destino exists: the demo is made in a new folder" >&2
  exit 1
fi

novo=$destino.novo
rm -rf "$novo"
mkdir -p "$novo/certificado"
modelos=${BALCORA_MODELOS:-$build/schema/modelos}
cp "$modelos/s.fdb" "$modelos/s4.fdb" "$modelos/snotas.fdb" "$novo/"
cp "$novo/s.fdb" "$novo/duvel.fdb"
chmod u+rw "$novo"/*.fdb
isql() { isql-fb -q -bail -ch UTF8 -user SYSDBA -password masterkey "$@"; }
isql "$novo/duvel.fdb" -i "$root/scripts/demo.sql"
isql "$novo/duvel.fdb" -i "$root/scripts/demonfce.sql"

# The store's A1 certificate: a key and a certificate of its own (no authority issued it), the
# common name "name:CNPJ" as the Brazilian authorities write it; demo.pem is the certificate
# alone, to check the notes' signatures with (xmlsec1 --verify --trusted-pem).
chave=$(mktemp)
trap 'rm -f "$chave"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 730 -keyout "$chave" \
  -out "$novo/certificado/demo.pem" \
  -subj "/C=BR/O=LOJA DEMONSTRACAO LTDA/CN=LOJA DEMONSTRACAO LTDA:11222333000181" 2>/dev/null
openssl pkcs12 -export -inkey "$chave" -in "$novo/certificado/demo.pem" \
  -name "LOJA DEMONSTRACAO LTDA" -passout pass:1234 -out "$novo/certificado/demo.pfx"

crlf() { sed 's/$/\r/' >"$1"; }
# printers: the receipt printer's port and the receipts' PDF printer
crlf "$novo/portas.ini" <<'INI'
[PORTAS]
LPT1=c:\duvela\lpt1.txt
[PDF]
Cupom=c:\duvela\cupom.pdf
INI
# The authority's services of the store's state in homologation. No address: nothing is
# contacted, and a note is issued in contingency. The QR code and consultation addresses are
# only printed.
crlf "$novo/ACBrNFeServicos.ini" <<'INI'
[NFCe SP Homologacao]
URL-QRCode=http://127.0.0.1/nfce/qrcode
URL-ConsultaNFCe=http://127.0.0.1/nfce/consulta
NFeAutorizacao=
NFeRetAutorizacao=
NFeConsultaProtocolo=
NFeStatusServico=
RecepcaoEvento=
INI

# only a complete installation takes the folder's name
mv "$novo" "$destino"
