<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Application</name>
    <message>
        <location filename="../ApplicationSetup.cpp" line="9"/>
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
        <location filename="../untFrmMain.ui" line="53"/>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="103"/>
        <source>状态提示：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="169"/>
        <source>端口设置</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="214"/>
        <source>波特率：</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="247"/>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="260"/>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="273"/>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="287"/>
        <source>读卡序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="312"/>
        <source>序列号：</source>
        <translation>Serial:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="325"/>
        <source>读序列号</source>
        <translation>Read serial</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="355"/>
        <source>数据的读取和写入</source>
        <translation>Read and write data</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="380"/>
        <source>第0块：</source>
        <translation>Block 0:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="406"/>
        <source>第1块：</source>
        <translation>Block 1:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="432"/>
        <source>第2块：</source>
        <translation>Block 2:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="458"/>
        <source>第3块：</source>
        <translation>Block 3:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="561"/>
        <source>区号：</source>
        <translation>Sector:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="604"/>
        <source>块号：</source>
        <translation>Block:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="617"/>
        <source>密钥输入</source>
        <translation>Key</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="629"/>
        <source>A密钥</source>
        <translation>Key A</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="645"/>
        <source>B密钥</source>
        <translation>Key B</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="672"/>
        <location filename="../untFrmMain.ui" line="704"/>
        <location filename="../untFrmMain.ui" line="755"/>
        <location filename="../untFrmMain.ui" line="959"/>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="685"/>
        <location filename="../untFrmMain.ui" line="827"/>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="729"/>
        <location filename="../untFrmMain.ui" line="852"/>
        <location filename="../untFrmMain.ui" line="946"/>
        <source>标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="784"/>
        <source>开始块号：</source>
        <translation>Start:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="813"/>
        <source>读取块号：</source>
        <translation>Count:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="865"/>
        <source>写入：</source>
        <translation>Write</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="907"/>
        <source>写入块号：</source>
        <translation>Block:</translation>
    </message>
    <message>
        <location filename="../untFrmMain.ui" line="921"/>
        <source>读取标签信息</source>
        <translation>Tag information</translation>
    </message>
    <message>
        <location filename="../untFrmMain.cpp" line="125"/>
        <source>未连接到开发板！</source>
        <translation>Not connected to the board!</translation>
    </message>
</context>
</TS>
