#pragma once
// A test certificate authority and the gateway certificate it signed (for 127.0.64.1 and
// localhost, valid from 2000 to 2126), made for these tests with the openssl tool.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

inline const char TestCaPem[] = R"(
-----BEGIN CERTIFICATE-----
MIIBaTCCAQ6gAwIBAgICEAAwCgYIKoZIzj0EAwIwGjEYMBYGA1UEAwwPVGVzdCBH
YXRld2F5IENBMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjYwMTAxMDAwMDAwWjAaMRgw
FgYDVQQDDA9UZXN0IEdhdGV3YXkgQ0EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNC
AASsuEuUMueNnJoJrHL+3RV7oUZNB+2KYG3kROXyWniRI9wXfKcro2DWUpGpjNwA
t30m5GsRwKd3htwi1on7L3k5o0IwQDAPBgNVHRMBAf8EBTADAQH/MA4GA1UdDwEB
/wQEAwIBBjAdBgNVHQ4EFgQUWGwhHu/1H4qT9EAAULT1aCu9fqAwCgYIKoZIzj0E
AwIDSQAwRgIhAN+BGgB3NFT7GI1pOlhQO0ZK4zKqCjPbCok5FPvdwgT6AiEA4fs1
9LC+sW9HVuaYBx1CXHPyvU49X90DvjwDksyS4qw=
-----END CERTIFICATE-----
)";

inline const char TestGatewayCertPem[] = R"(
-----BEGIN CERTIFICATE-----
MIIBrTCCAVSgAwIBAgICEAEwCgYIKoZIzj0EAwIwGjEYMBYGA1UEAwwPVGVzdCBH
YXRld2F5IENBMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjYwMTAxMDAwMDAwWjAVMRMw
EQYDVQQDDAoxMjcuMC42NC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEiU6j
rw8ox4fKCwYKtSAEGI/2ZFxhfJavlDAUxnlCSyuyi197wmJ/syQPTUeB3MlDmR9C
kE9VdMSTLNY59IJbYKOBjDCBiTAJBgNVHRMEAjAAMBoGA1UdEQQTMBGHBH8AQAGC
CWxvY2FsaG9zdDATBgNVHSUEDDAKBggrBgEFBQcDATALBgNVHQ8EBAMCB4AwHwYD
VR0jBBgwFoAUWGwhHu/1H4qT9EAAULT1aCu9fqAwHQYDVR0OBBYEFBmdjTgyt43o
IBM12PYXJkdYrPg9MAoGCCqGSM49BAMCA0cAMEQCIE12IS0B36xeqgyD7hoFWrq2
oWZcZzY8KznU05/GG+2DAiBrZpkM5jvEi3/giXtsRLYHY3HTla6kDEKAa0dQX8mI
qg==
-----END CERTIFICATE-----
)";

inline const char TestGatewayKeyPem[] = R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgpY7EyIL7cYnoMcTP
NvIr1qqjsmgt5tMclHzp5quQzmyhRANCAASJTqOvDyjHh8oLBgq1IAQYj/ZkXGF8
lq+UMBTGeUJLK7KLX3vCYn+zJA9NR4HcyUOZH0KQT1V0xJMs1jn0gltg
-----END PRIVATE KEY-----
)";

// The gateway's side: its certificate chain and key, no client certificate asked for.
inline QSslConfiguration TestGatewayTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(QSslCertificate::fromData(QByteArray(TestGatewayCertPem), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(QByteArray(TestGatewayKeyPem), QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
