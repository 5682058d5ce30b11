// A client module speaking XML-RPC to the test gateway: the method-call documents as written by
// hand, the headers, results and faults, and a call that a handler emptied.

#include "ClientTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sends calls through a client module to a gateway on a loopback address, then compares the bytes
// the gateway received and the order of the logged results. SetUp starts the gateway before it
// registers the faulting function and selects the XML-RPC format. The tests either gather calls
// between StartCalls and Post or send a single one with Call. Results arrive later, so each test
// waits on the log before it looks at anything else.
class ClientXmlRpcTest : public GatewayModuleTest
{
protected:
    void SetUp() override
    {
        // The module file name becomes the request path, seen below as "/RPC2".
        Start("RPC2");
        gateway.RegisterFunction(QStringLiteral("Fault"), [](const TRmtFunctionInfo &, auto *) -> TRmtValuePtr {
            return std::make_unique<TRmtExceptionValue>(QStringLiteral("#5:x<y"));
        });
        module.DataFormat = TRmtDataFormat::fmt_XMLRPC;
    }
};

} // namespace

TEST_F(ClientXmlRpcTest, CallsGoOutAsMethodCallsAndFaultsComeBackAsExceptions)
{
    LoggingHandler echo(log, "a"), fault(log, "b");
    module.StartCalls();
    // The text is 7 bytes in UTF-8, three for the Hangul syllable and four for the rest, which
    // gives the T=7 in the result; & and < must be escaped on the way out.
    PrepareEcho(module, QStringLiteral("한 & <"));
    module.Call(&echo);
    module.Data()->NewFunction(QStringLiteral("Fault"));
    module.Call(&fault);
    module.Post();
    ASSERT_TRUE(log.WaitFor("b ")) << log.Entries().join(u" | ").toStdString();

    ASSERT_EQ(gateway.Requests().size(), 1);
    const auto request = gateway.Requests().first();
    EXPECT_EQ(request.Path, "/RPC2");
    EXPECT_EQ(request.ContentType, "text/xml");
    EXPECT_EQ(request.UserAgent, "RMT Client");
    EXPECT_TRUE(request.Host.startsWith(Address.toLatin1())) << request.Host.constData();
    // Both calls travel in one request as two complete documents back to back, each with its own
    // XML declaration. Fault has no arguments, so its params element is left out.
    EXPECT_EQ(request.Body,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<methodCall><methodName>Echo</methodName><params>\r\n"
                         "<param><value><struct>\r\n"
                         "<member><name>Value</name><value><string>\xED\x95\x9C &amp; &lt;</string></value>"
                         "</member>\r\n"
                         "</struct></value></param>\r\n"
                         "</params></methodCall>"
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<methodCall><methodName>Fault</methodName></methodCall>"));
    EXPECT_EQ(log.Entries(), QStringList({"a return T=7\"\xED\x95\x9C & <\";", "b return E=6\"#5:x<y\";"}));
}

TEST_F(ClientXmlRpcTest, AnEmptiedCallIsRefused)
{
    LoggingHandler kept(log, "a"), emptied(log, "b");
    emptied.PreparingCall = [](TRmtConnection *, TRmtValue *data, TRmtValue *) {
        data->Clear();
    };
    module.StartCalls();
    PrepareEcho(module, QStringLiteral("x"));
    module.Call(&kept);
    PrepareEcho(module, QStringLiteral("y"));
    module.Call(&emptied);
    module.Post();
    ASSERT_TRUE(log.WaitFor("a ")) << log.Entries().join(u" | ").toStdString();
    // One emptied call stops the whole batch: nothing is sent, and the intact call "a" is aborted
    // with it.
    EXPECT_TRUE(gateway.Requests().isEmpty());
    EXPECT_EQ(log.Entries(), QStringList({"response abort", "a abort"}));
}

TEST_F(ClientXmlRpcTest, AnOverlongReplyIsAResponseError)
{
    // The echoed text alone is 2000 bytes, twice what this connection accepts.
    TRmtConnection::Options options = GatewayConnectionOptions(Address);
    options.MaxResponseBytes = 1000;
    TRmtConnection bounded(options);
    module.SetClient(&bounded);
    LoggingHandler handler(log, "echo");
    PrepareEcho(module, QString(2000, u'a'));
    module.Call(&handler);
    ASSERT_TRUE(log.WaitFor("echo abort"));
    EXPECT_EQ(log.Entries(), QStringList({"response error", "response abort", "echo abort"}));
    // The module outlives the local connection, so it goes back to the fixture's one before
    // bounded is destroyed.
    module.SetClient(&connection);
}
