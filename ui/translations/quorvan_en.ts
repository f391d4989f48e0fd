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
        <location filename="../untFrmMainNdef.cpp" line="30"/>
        <source>网址</source>
        <translation>URL</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="31"/>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="32"/>
        <source>智能海报</source>
        <translation>Smart poster</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="33"/>
        <source>MIME 数据</source>
        <translation>MIME data</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="34"/>
        <source>绝对 URI</source>
        <translation>Absolute URI</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="35"/>
        <source>外部类型</source>
        <translation>External type</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="36"/>
        <source>空记录</source>
        <translation>Empty record</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="37"/>
        <source>其他记录</source>
        <translation>Other record</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="50"/>
        <source>语言</source>
        <translation>language</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="51"/>
        <source>编码</source>
        <translation>encoding</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="52"/>
        <source>标题</source>
        <translation>title</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="77"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="80"/>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="81"/>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="88"/>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="90"/>
        <source> [TNF %1，类型 %2，内容 %3]</source>
        <translation> [TNF %1, type %2, payload %3]</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="100"/>
        <source>%1 没有 NDEF 能力容器：未格式化</source>
        <translation>%1 holds no NDEF capability container: not formatted</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="102"/>
        <source>%1 的 NDEF 消息为空</source>
        <translation>The NDEF message of %1 is empty</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="103"/>
        <source>%1 的 NDEF 消息：</source>
        <translation>NDEF message of %1:</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="111"/>
        <source>%1 已有此内容：未写入任何块</source>
        <translation>%1 held it already: nothing written</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="115"/>
        <source>%1：第 %2 块已按此顺序写入并校验</source>
        <translation>%1: blocks %2 written and verified, in that order</translation>
    </message>
</context>
<context>
    <name>NdefProblem</name>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="11"/>
        <source>目录需要第0扇区的第1和第2块</source>
        <translation>the directory needs blocks 1 and 2 of sector 0</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="12"/>
        <source>目录的校验字节为 %1，按其内容应为 %2</source>
        <translation>the directory&apos;s check byte is %1, its content gives %2</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="13"/>
        <source>能力容器不完整：需要 %1 字节，只有 %2 字节</source>
        <translation>the capability container is cut short: %1 bytes needed, %2 there</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="14"/>
        <source>能力容器的版本为 %1.%2，只支持版本 1</source>
        <translation>version %1.%2 of the capability container; only version 1 is known</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="15"/>
        <source>内存大小（%1 字节）没有留下数据空间</source>
        <translation>the memory size (%1 bytes) leaves no room for data</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="17"/>
        <source>能力容器给出的内存大小（%1 字节）大于实际内存（%2 字节）</source>
        <translation>the capability container&apos;s memory size (%1 bytes) is larger than the memory&apos;s (%2 bytes)</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="18"/>
        <source>TLV %1 被偏移 %2 处的内存末尾截断</source>
        <translation>TLV %1 is cut short by the end of the memory at offset %2</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="19"/>
        <source>TLV %1 的长度为保留值 FFFF</source>
        <translation>TLV %1 has the reserved length FFFF</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="20"/>
        <source>TLV %1 的长度为 %2 字节，内存中只剩 %3 字节</source>
        <translation>TLV %1 says %2 bytes; only %3 are left in the memory</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="21"/>
        <source>消息在记录头之前结束</source>
        <translation>the message ends before the record&apos;s header</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="22"/>
        <source>消息在记录的类型长度之前结束</source>
        <translation>the message ends before the record&apos;s type length</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="23"/>
        <source>消息在记录的内容长度之前结束</source>
        <translation>the message ends before the record&apos;s payload length</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="24"/>
        <source>消息在记录的标识符长度之前结束</source>
        <translation>the message ends before the record&apos;s identifier length</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="26"/>
        <source>记录的类型、标识符和内容共 %1 字节，消息中只剩 %2 字节</source>
        <translation>the record says %1 bytes of type, identifier and payload; %2 are left in the message</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="27"/>
        <source>空记录（TNF 0）带有类型、标识符或内容</source>
        <translation>an empty record (TNF 0) with a type, identifier or payload</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="28"/>
        <source>未知类型的记录（TNF 5）带有类型</source>
        <translation>a record of unknown type (TNF 5) with a type</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="29"/>
        <source>类型不变的记录（TNF 6）没有接续任何分块记录</source>
        <translation>a record of unchanged type (TNF 6) that continues no chunked record</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="30"/>
        <source>保留的类型名格式 7</source>
        <translation>the reserved type name format 7</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="31"/>
        <source>TNF %1 的记录没有类型</source>
        <translation>a record of TNF %1 without a type</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="33"/>
        <source>接续分块记录的块必须为 TNF 6，且没有类型和标识符</source>
        <translation>a chunk that continues a record must have TNF 6, no type and no identifier</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="34"/>
        <source>第一条记录缺少消息开始标志</source>
        <translation>the first record lacks the message-begin flag</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="35"/>
        <source>第一条之后的记录带有消息开始标志</source>
        <translation>a record after the first has the message-begin flag</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="36"/>
        <source>消息在分块记录中间结束</source>
        <translation>the message ends inside a chunked record</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="37"/>
        <source>带消息结束标志的记录之后还有数据</source>
        <translation>the message goes on after the record with the message-end flag</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="38"/>
        <source>消息中没有记录</source>
        <translation>the message holds no record</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="39"/>
        <source>消息结束时没有消息结束标志</source>
        <translation>the message ends without the message-end flag</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="40"/>
        <source>UTF-16 文本的字节数为奇数（%1）</source>
        <translation>UTF-16 text of an odd number of bytes (%1)</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="41"/>
        <source>孤立的 UTF-16 代理项</source>
        <translation>a lone UTF-16 surrogate</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="42"/>
        <source>URI 记录缺少前缀代码</source>
        <translation>a URI record without its prefix code</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="43"/>
        <source>URI 前缀代码 %1 未定义</source>
        <translation>URI prefix code %1 is not defined</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="44"/>
        <source>文本记录缺少状态字节</source>
        <translation>a Text record without its status byte</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="46"/>
        <source>文本记录的语言代码长 %1 字节，超出其 %2 字节的内容</source>
        <translation>the Text record&apos;s language code of %1 bytes passes its payload of %2</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="47"/>
        <source>智能海报中没有 URI 记录</source>
        <translation>a smart poster without a URI record</translation>
    </message>
    <message>
        <location filename="../NdefProblemTexts.cpp" line="48"/>
        <source>智能海报嵌套在另外 %1 个之中：最多只读 %2 层嵌套</source>
        <translation>a smart poster inside %1 others: at most %2 are read nested</translation>
    </message>
</context>
<context>
    <name>NdefTag</name>
    <message>
        <location filename="../NdefTag.cpp" line="37"/>
        <source>开发板的 %1 应答中没有 8 字节的标签ID</source>
        <translation>The board&apos;s %1 reply holds no 8-byte tag ID</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="40"/>
        <source>%1 的块为 %2 字节，开发板只读写 %3 字节的块</source>
        <translation>%1 has blocks of %2 bytes; the board reads and writes blocks of %3 bytes</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="22"/>
        <source>标签 %1</source>
        <translation>tag %1</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="132"/>
        <source>%1 的 NDEF 数据有误，偏移 %2：%3</source>
        <translation>Malformed NDEF on %1 at offset %2: %3</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="46"/>
        <source>%1 的第0块没有 NDEF 能力容器（%2），请先格式化。未写入任何块</source>
        <translation>%1 holds no NDEF capability container in block 0 (%2); format it first. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="53"/>
        <source>消息连同 TLV 头需要 %1 字节，%2 从偏移 %3 起只有 %4 字节。未写入任何块</source>
        <translation>The message takes %1 bytes with its TLV header; %2 has %4 from offset %3. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="153"/>
        <source>NDEF写入</source>
        <translation>The NDEF write</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="60"/>
        <source>%1 的系统信息（%2）没有给出存储容量，无法写出能力容器。未写入任何块</source>
        <translation>The system information of %1 (%2) does not give its memory size, which the capability container must name. Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="50"/>
        <source>%1 的能力容器禁止写入（写入权限 %2）。未写入任何块</source>
        <translation>%1: its capability container denies writing (write access %2). Nothing was written</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="64"/>
        <source>%1 只有 %2 字节，放不下能力容器和消息</source>
        <translation>%1 has %2 bytes: too few for a capability container and a message</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="67"/>
        <source>%1 的第%2块不是空白的（%3），未格式化</source>
        <translation>Block %2 of %1 is not blank (%3): not formatted</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="83"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="88"/>
        <source>%1：请求 %2 在 %3 毫秒内无应答</source>
        <translation>%1: no reply to request %2 within %3 ms</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="90"/>
        <source>%1：请求无应答后，线路持续发送了 %2 毫秒，未发送下一个请求</source>
        <translation>%1 kept sending for %2 ms after a request went unanswered; the next request was not sent</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="94"/>
        <source>%1：请求 %2 失败，状态 %3</source>
        <translation>%1: request %2 failed with status %3</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="157"/>
        <source>格式化</source>
        <translation>Format</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="138"/>
        <source>%1：%2。%3在第%4块停止。已写入并校验的块：%5。未校验的块（第%4块可能已写入）：%6</source>
        <translation>%1: %2. %3 stopped at block %4. Written and verified: %5. Not verified (block %4 may be written or not): %6</translation>
    </message>
    <message>
        <location filename="../NdefTag.cpp" line="73"/>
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
        <location filename="../untFrmMain.cpp" line="139"/>
        <source>未连接到开发板！</source>
        <translation>Not connected to the board!</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="160"/>
        <source>请输入要写入的网址或文本</source>
        <translation>Enter the URL or the text to write</translation>
    </message>
    <message>
        <location filename="../untFrmMainNdef.cpp" line="164"/>
        <source>语言代码最长 %1 字节（UTF-8）</source>
        <translation>A language code is at most %1 bytes long (UTF-8)</translation>
    </message>
</context>
</TS>
