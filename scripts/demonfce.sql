-- The demo store issues its sales as NFC-e in the homologation environment (the authority's
-- test environment: notes without fiscal value), series 1 (demo.sql), with its A1 certificate
-- (made by scripts/demo.sh) and a made-up CSC. Users G and CAIXA1 print the receipt by
-- themselves after the emission, on the page printer "Cupom" (the PDF file of portas.ini).
update lojas set nfetipoambiente=2, nfcenumerotoken='1',
  nfcecodigotoken='DEMONSTRACAO0123456789ABCDEF01234567',
  localcertificado='c:\duvela\certificado\demo.pfx', senhacertificado='1234'
  where codigo=1;
update param2 set param172='TRUE', impressoranfce='Cupom' where codigo in (1,2);
COMMIT;
