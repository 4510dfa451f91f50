// The XML extension from bytecode in the headless runner: the benchmark's
// program parses big.xml of its directory and counts the nodes it walks.
#include <fstream>
#include <sstream>

#include "Assembler.h"
#include "FileFixture.h"
#include "ImageModel.h"
#include "McbexecRun.h"

namespace {

class HeadlessXml : public FileFixture {};

TEST_F(HeadlessXml, AProgramParsesAFileAndWalksEveryNode) {
    std::ifstream source(MCB_XML_WALK_SOURCE);
    std::stringstream text;
    text << source.rdbuf();
    const std::vector<uint8_t> image = McbImage::writeImage(McbImage::assemble(text.str()));
    writeFile("app/index.mcb", QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size())));
    // document, root, 3 white-space texts, 2 items, 1 text, 1 comment: 9 nodes.
    writeFile("app/big.xml", "<r xmlns='urn:r'>\n <item a='1'>x</item>\n <item><!--c--></item>\n</r>");

    const McbexecOutcome r = runMcbexec({qpath("app")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, QByteArray("LOG: 1\nLOG: 9\n"));
}

}  // namespace
