<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Application</name>
    <message>
        <location filename="../ApplicationSetup.cpp" line="23"/>
        <source>Quorvan系列上位机演示程序</source>
        <translation>Quorvan Series Host Demo</translation>
    </message>
</context>
<context>
    <name>FlashWindow</name>
    <message>
        <location filename="../../flash/FlashWindow.cpp" line="31"/>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <location filename="../../flash/FlashWindow.cpp" line="34"/>
        <source>单击关闭</source>
        <translation>Click to close</translation>
    </message>
</context>
<context>
    <name>MessageBoxes</name>
    <message>
        <location filename="../MessageBoxes.cpp" line="33"/>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>NdefPage</name>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="28"/>
        <source>网址</source>
        <translation>URL</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="29"/>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="30"/>
        <source>智能海报</source>
        <translation>Smart poster</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="31"/>
        <source>MIME 数据</source>
        <translation>MIME data</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="32"/>
        <source>绝对 URI</source>
        <translation>Absolute URI</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="33"/>
        <source>外部类型</source>
        <translation>External type</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="34"/>
        <source>空记录</source>
        <translation>Empty record</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="35"/>
        <source>其他记录</source>
        <translation>Other record</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="46"/>
        <source>语言</source>
        <translation>language</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="47"/>
        <source>编码</source>
        <translation>encoding</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="48"/>
        <source>标题</source>
        <translation>title</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="73"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="77"/>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="78"/>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="84"/>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="86"/>
        <source> [TNF %1，类型 %2，内容 %3]</source>
        <translation> [TNF %1, type %2, payload %3]</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="96"/>
        <source>%1 没有 NDEF 能力容器：未格式化</source>
        <translation>%1 holds no NDEF capability container: not formatted</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="98"/>
        <source>%1 的 NDEF 消息为空</source>
        <translation>The NDEF message of %1 is empty</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="99"/>
        <source>%1 的 NDEF 消息：</source>
        <translation>NDEF message of %1:</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="107"/>
        <source>%1 已有此内容：未写入任何块</source>
        <translation>%1 held it already: nothing written</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="111"/>
        <source>%1：第 %2 块已按此顺序写入并校验</source>
        <translation>%1: blocks %2 written and verified, in that order</translation>
    </message>
</context>
<context>
    <name>NdefTag</name>
    <message>
        <location filename="../NdefTag.cpp" line="39"/>
        <source>开发板的 %1 应答中没有 8 字节的标签ID</source>
        <translation>The board&apos;s %1 reply holds no 8-byte tag ID</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="44"/>
        <source>%1 的块为 %2 字节，开发板只读写 %3 字节的块</source>
        <translation>%1 has blocks of %2 bytes; the board reads and writes blocks of %3 bytes</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="61"/>
        <source>标签 %1</source>
        <translation>tag %1</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="54"/>
        <source>%1 的 NDEF 数据有误，偏移 %2：%3</source>
        <translation>Malformed NDEF on %1 at offset %2: %3</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="104"/>
        <source>%1 的第0块没有 NDEF 能力容器（%2），请先格式化。未写入任何块</source>
        <translation>%1 holds no NDEF capability container in block 0 (%2); format it first. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="107"/>
        <source>%1 的能力容器禁止写入。未写入任何块</source>
        <translation>The capability container of %1 denies writing. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="111"/>
        <source>消息连同 TLV 头需要 %1 字节，%2 从偏移 %3 起只有 %4 字节。未写入任何块</source>
        <translation>The message takes %1 bytes with its TLV header; %2 has %4 from offset %3. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="118"/>
        <source>NDEF写入</source>
        <translation>The NDEF write</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="124"/>
        <source>%1 的系统信息（%2）没有给出存储容量，无法写出能力容器。未写入任何块</source>
        <translation>The system information of %1 (%2) does not give its memory size, which the capability container must name. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="127"/>
        <source>%1 只有 %2 字节，放不下能力容器和消息</source>
        <translation>%1 has %2 bytes: too few for a capability container and a message</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="131"/>
        <source>%1 的第0块不是空白的（%2），未格式化</source>
        <translation>Block 0 of %1 is not blank (%2): not formatted</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="133"/>
        <source>格式化</source>
        <translation>Format</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="142"/>
        <source>%1：%2。%3在第%4块停止。已写入并校验的块：%5。未校验的块（第%4块可能已写入）：%6</source>
        <translation>%1: %2. %3 stopped at block %4. Written and verified: %5. Not verified (block %4 may be written or not): %6</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="157"/>
        <source>第%1块读回 %2，而非写入的 %3</source>
        <translation>Block %1 reads back %2, not the %3 written</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <location filename="../StatusTexts.h" line="8"/>
        <source>未连接到开发板</source>
        <translation>Not connected to the board</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="9"/>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="10"/>
        <source>连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="11"/>
        <source>开始读取...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="12"/>
        <source>开始写入...</source>
        <translation>Writing...</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="13"/>
        <source>数据读取成功</source>
        <translation>Read succeeded</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="14"/>
        <source>数据读取失败</source>
        <translation>Read failed</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="15"/>
        <source>数据写入成功</source>
        <translation>Write succeeded</translation>
    </message>
    <message>
        <location filename="../StatusTexts.h" line="16"/>
        <source>数据写入失败</source>
        <translation>Write failed</translation>
    </message>
</context>
<context>
    <name>TFrmMain</name>
    <message>
        <location filename="../untFrmMain.ui" line="26"/>
        <source>Quorvan-1上位机演示程序（%1）</source>
        <translation>Quorvan-1 Host Demo (%1)</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="48"/>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="98"/>
        <source>状态提示：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="164"/>
        <source>端口设置</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="209"/>
        <source>波特率：</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="242"/>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="255"/>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="268"/>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="282"/>
        <source>读卡序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="307"/>
        <source>序列号：</source>
        <translation>Serial:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="320"/>
        <source>读序列号</source>
        <translation>Read serial</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="350"/>
        <source>数据的读取和写入</source>
        <translation>Read and write data</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="375"/>
        <source>第0块：</source>
        <translation>Block 0:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="401"/>
        <source>第1块：</source>
        <translation>Block 1:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="427"/>
        <source>第2块：</source>
        <translation>Block 2:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="453"/>
        <source>第3块：</source>
        <translation>Block 3:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="556"/>
        <source>区号：</source>
        <translation>Sector:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="599"/>
        <source>块号：</source>
        <translation>Block:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="612"/>
        <source>密钥输入</source>
        <translation>Key</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="624"/>
        <source>A密钥</source>
        <translation>Key A</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="640"/>
        <source>B密钥</source>
        <translation>Key B</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="667"/>
        <location filename="../untFrmMain.ui" line="699"/>
        <location filename="../untFrmMain.ui" line="750"/>
        <location filename="../untFrmMain.ui" line="954"/>
        <location filename="../untFrmMain.ui" line="998"/>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="680"/>
        <location filename="../untFrmMain.ui" line="822"/>
        <location filename="../untFrmMain.ui" line="1115"/>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="724"/>
        <location filename="../untFrmMain.ui" line="847"/>
        <location filename="../untFrmMain.ui" line="941"/>
        <source>标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="779"/>
        <source>开始块号：</source>
        <translation>Start:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="808"/>
        <source>读取块号：</source>
        <translation>Count:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="860"/>
        <source>写入：</source>
        <translation>Write</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="902"/>
        <source>写入块号：</source>
        <translation>Block:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="916"/>
        <source>读取标签信息</source>
        <translation>Tag information</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="986"/>
        <source>读取NDEF消息</source>
        <translation>Read NDEF message</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="1025"/>
        <source>写入NDEF消息</source>
        <translation>Write NDEF message</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="1037"/>
        <source>网址</source>
        <translation>URL</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="1053"/>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="1066"/>
        <source>语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="1092"/>
        <source>内容：</source>
        <translation>Content:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="1128"/>
        <source>格式化</source>
        <translation>Format</translation>
    </message>
    <message>
        <location filename="../untFrmMain.cpp" line="166"/>
        <source>未连接到开发板！</source>
        <translation>Not connected to the board!</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="147"/>
        <source>请输入要写入的网址或文本</source>
        <translation>Enter the URL or the text to write</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="167"/>
        <source>无法写入此内容：%1</source>
        <translation>This cannot be written: %1</translation>
    </message>
</context>
<context>
    <name>TagConversation</name>
    <message>
        <location filename="../TagConversation.cpp" line="81"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../TagConversation.cpp" line="84"/>
        <source>%1：请求 %2 在 %3 毫秒内无应答</source>
        <translation>%1: no reply to request %2 within %3 ms</translation>
    </message>
    <message>
        <location filename="../TagConversation.cpp" line="87"/>
        <source>%1：请求 %2 失败，状态 %3</source>
        <translation>%1: request %2 failed with status %3</translation>
    </message>
</context>
</TS>
