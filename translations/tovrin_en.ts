<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Tovrin</name>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source><byte value="xd"/>
下载成功!</source>
        <translation><byte value="xd"/>
Download succeeded!</translation>
    </message>
    <message>
        <source>下载过程中USB断开，请重新下载... ...</source>
        <translation>USB was disconnected during the download; please download again...</translation>
    </message>
    <message>
        <source>烧录器没有应答，请重新下载... ...</source>
        <translation>The burner did not answer; please download again...</translation>
    </message>
    <message>
        <source>烧录器多次拒收数据包，请重新下载... ...</source>
        <translation>The burner refused a packet too often; please download again...</translation>
    </message>
    <message>
        <source>烧录器应答错乱，请重新下载... ...</source>
        <translation>The burner&apos;s answers were out of step; please download again...</translation>
    </message>
    <message>
        <source>烧录器将不对芯片进行OS测试，建议进行OS设置，是否继续下载? </source>
        <translation>The burner will not run the open/short (OS) test on the chip; setting it up is advised. Download anyway? </translation>
    </message>
    <message>
        <source>烧录器在功能测试的同时对芯片进行烧录（FT+PROGRAM），请确认? </source>
        <translation>The burner will program the chip during the function test (FT+PROGRAM). Confirm? </translation>
    </message>
    <message>
        <source>已连接(%08X)</source>
        <translation>Connected (%08X)</translation>
    </message>
    <message>
        <source><byte value="xd"/>
<byte value="xd"/>
校验和(QVB): %02X%02X  校验和(ROM): %02X%02X</source>
        <translation><byte value="xd"/>
<byte value="xd"/>
Checksum (QVB): %02X%02X  Checksum (ROM): %02X%02X</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>固件版本: </source>
        <translation>Firmware: </translation>
    </message>
    <message>
        <source>校验和(QVB): </source>
        <translation>Checksum (QVB): </translation>
    </message>
    <message>
        <source>校验和(ROM): </source>
        <translation>Checksum (ROM): </translation>
    </message>
    <message>
        <source>校验和: </source>
        <translation>Checksum: </translation>
    </message>
    <message>
        <source>警告: 有 %zu 条记录不完整(被截断)!</source>
        <translation>Warning: %zu records are incomplete (cut short)!</translation>
    </message>
    <message>
        <source>警告: 有 %zu 行不是HEX记录，已跳过!</source>
        <translation>Warning: %zu lines are not HEX records and were skipped!</translation>
    </message>
    <message>
        <source>警告: 没有文件结束记录(类型01)，文件可能不完整!</source>
        <translation>Warning: no end-of-file record (type 01); the file may be incomplete!</translation>
    </message>
    <message>
        <source>警告: 没有数据记录，代码区未写入任何数据!</source>
        <translation>Warning: no data records; nothing was written to the code area!</translation>
    </message>
    <message>
        <source><byte value="xd"/>
文件未打开！<byte value="xd"/>
<byte value="xd"/>
 QVB文件格式错误！</source>
        <translation><byte value="xd"/>
The file was not opened!<byte value="xd"/>
<byte value="xd"/>
 The QVB file&apos;s format is wrong!</translation>
    </message>
    <message>
        <source><byte value="xd"/>
  文件未打开！<byte value="xd"/>
<byte value="xd"/>
 QVB文件格式错误！</source>
        <translation><byte value="xd"/>
  The file was not opened!<byte value="xd"/>
<byte value="xd"/>
 The QVB file&apos;s format is wrong!</translation>
    </message>
    <message>
        <source><byte value="xd"/>
文件打开成功!<byte value="xd"/>
<byte value="xd"/>
请选择芯片配置或直接下载</source>
        <translation><byte value="xd"/>
The file was opened!<byte value="xd"/>
<byte value="xd"/>
Choose the chip&apos;s configuration or download now</translation>
    </message>
    <message>
        <source><byte value="xd"/>
     文件打开成功!<byte value="xd"/>
<byte value="xd"/>
请确认芯片型号及选择芯片配置</source>
        <translation><byte value="xd"/>
     The file was opened!<byte value="xd"/>
<byte value="xd"/>
Check the chip model and choose its configuration</translation>
    </message>
    <message>
        <source>警告: 有 %zu 条记录校验和错误!</source>
        <translation>Warning: %zu records have a wrong checksum!</translation>
    </message>
    <message>
        <source>警告: 有 %zu 个字节超出芯片代码区，已丢弃!</source>
        <translation>Warning: %zu bytes lie beyond the chip&apos;s code area and were dropped!</translation>
    </message>
    <message>
        <source>警告: 有 %zu 个字节来自地址记录(类型02-05)，已写入代码区!</source>
        <translation>Warning: %zu bytes came from address records (types 02-05) and were written to the code area!</translation>
    </message>
    <message>
        <source>警告: 有 %zu 个字节属于扩展地址(64K以上)，已按低16位地址写入代码区!</source>
        <translation>Warning: %zu bytes have extended addresses (above 64K) and were written by their low 16 address bits!</translation>
    </message>
    <message>
        <source>文件改变，是否覆盖源文件? </source>
        <translation>The file has changed. Overwrite the source file? </translation>
    </message>
    <message>
        <source>未定义</source>
        <translation>Undefined</translation>
    </message>
    <message>
        <source>关于...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>数据缓冲区</source>
        <translation>Data buffer</translation>
    </message>
    <message>
        <source>进度显示</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>程序已运行或程序刚刚关闭，请完成以下操作并重试：

   1- 关闭已运行窗口 

   2- 重新拔插USB</source>
        <translation>The program is running or has just closed. Do the following and try again:

   1- Close the running window 

   2- Unplug the USB cable and plug it in again</translation>
    </message>
    <message>
        <source><byte value="xd"/>
不能下载: </source>
        <translation><byte value="xd"/>
Cannot download: </translation>
    </message>
    <message>
        <source>未选择芯片: Device 文件夹中没有可读的芯片定义</source>
        <translation>no chip is selected: the Device folder holds no readable chip definition</translation>
    </message>
    <message>
        <source>生产任务: </source>
        <translation>Job: </translation>
    </message>
    <message>
        <source>  工单: </source>
        <translation>  work order: </translation>
    </message>
    <message>
        <source>  数量: </source>
        <translation>  quantity: </translation>
    </message>
    <message>
        <source>  剩余: </source>
        <translation>  left: </translation>
    </message>
    <message>
        <source>另存为生产任务...</source>
        <translation>Save as job...</translation>
    </message>
    <message>
        <source>另存为生产任务</source>
        <translation>Save as job</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>工单号</source>
        <translation>Work order</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Lot</translation>
    </message>
    <message>
        <source>有效期至</source>
        <translation>Valid until</translation>
    </message>
    <message>
        <source>2026-12-31 或 2026-12-31T08:00:00Z，留空则不限</source>
        <translation>2026-12-31 or 2026-12-31T08:00:00Z; empty: no end</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>有效期至: </source>
        <translation>Valid until: </translation>
    </message>
    <message>
        <source>不能运行生产任务: </source>
        <translation>Cannot run the job: </translation>
    </message>
    <message>
        <source>生产任务已固定所有设置，选项窗口仅供查看</source>
        <translation>The job fixes every setting; the option dialogs only show them</translation>
    </message>
    <message>
        <source>正在下载，下载结束前不能更改设置</source>
        <translation>A download is under way: the settings cannot change until it ends</translation>
    </message>
    <message>
        <source>选择文件...</source>
        <translation>Open file...</translation>
    </message>
    <message>
        <source>校验和:</source>
        <translation>Sum:</translation>
    </message>
    <message>
        <source>配置字: </source>
        <translation>Config:</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>芯片名称</source>
        <translation>Chip name</translation>
    </message>
    <message>
        <source>滚码设置（16进制）</source>
        <translation>Rolling code (hexadecimal)</translation>
    </message>
    <message>
        <source>滚码使能</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>4地址</source>
        <translation>4 adr</translation>
    </message>
    <message>
        <source>2地址</source>
        <translation>2 adr</translation>
    </message>
    <message>
        <source>初值</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>3地址</source>
        <translation>3 adr</translation>
    </message>
    <message>
        <source>1地址</source>
        <translation>1 adr</translation>
    </message>
    <message>
        <source>步长</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>编程设置</source>
        <translation>Programming</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>烧录</source>
        <translation>Burn</translation>
    </message>
    <message>
        <source>查空</source>
        <translation>Blank</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>配置字</source>
        <translation>Config</translation>
    </message>
    <message>
        <source>OS 设置</source>
        <translation>OS pins</translation>
    </message>
    <message>
        <source>缓冲区</source>
        <translation>Buffer</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>连接状态: </source>
        <translation>Burner: </translation>
    </message>
    <message>
        <source>校验和(ROM):</source>
        <translation>Sum (ROM):</translation>
    </message>
    <message>
        <source>芯片校验和</source>
        <translation>Chip sum</translation>
    </message>
    <message>
        <source>设置步骤：</source>
        <translation>Steps:</translation>
    </message>
    <message>
        <source>1.勾选使能OS测试</source>
        <translation>1. Tick &quot;Enable OS test&quot;</translation>
    </message>
    <message>
        <source>2.选择芯片管脚数</source>
        <translation>2. Choose the pin count</translation>
    </message>
    <message>
        <source>使能OS测试</source>
        <translation>Enable OS test</translation>
    </message>
    <message>
        <source>芯片管脚数选择</source>
        <translation>Chip pin count</translation>
    </message>
    <message>
        <source>其它</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>注： 固件3.0以前版本不支持      OS测试，请屏蔽OS测试</source>
        <translation>Note: firmware before 3.0 has no OS test; disable it</translation>
    </message>
    <message>
        <source>需要做OS的管脚设置</source>
        <translation>Open/short (OS) test pins</translation>
    </message>
    <message>
        <source>产线一览</source>
        <translation>The line at a glance</translation>
    </message>
    <message>
        <source>连接中</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source>实时</source>
        <translation>live</translation>
    </message>
    <message>
        <source>重新连接中</source>
        <translation>reconnecting</translation>
    </message>
    <message>
        <source>数据库不可用</source>
        <translation>store unavailable</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>今日各工位</source>
        <translation>Stations today</translation>
    </message>
    <message>
        <source>工单</source>
        <translation>Jobs</translation>
    </message>
    <message>
        <source>每小时良率,最近 24 小时</source>
        <translation>Yield per hour, last 24 hours</translation>
    </message>
    <message>
        <source>序列号系列</source>
        <translation>Serial series</translation>
    </message>
    <message>
        <source>追溯滚动码</source>
        <translation>Trace a rolling code</translation>
    </message>
    <message>
        <source>追溯</source>
        <translation>Trace</translation>
    </message>
    <message>
        <source>最近的操作</source>
        <translation>Recent operations</translation>
    </message>
    <message>
        <source>工位</source>
        <translation>station</translation>
    </message>
    <message>
        <source>芯片</source>
        <translation>chip</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>outcome</translation>
    </message>
    <message>
        <source>起始</source>
        <translation>since</translation>
    </message>
    <message>
        <source>截止</source>
        <translation>until</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>any</translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>time</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>operation</translation>
    </message>
    <message>
        <source>烧录器</source>
        <translation>burner</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>message</translation>
    </message>
    <message>
        <source>今日全线</source>
        <translation>line today</translation>
    </message>
    <message>
        <source>{n} 颗</source>
        <translation>{n} chips</translation>
    </message>
    <message>
        <source>{n} 颗/小时</source>
        <translation>{n} chips/h</translation>
    </message>
    <message>
        <source>自 {t} 起</source>
        <translation>since {t}</translation>
    </message>
    <message>
        <source>今日成功 {ok},失败 {failed}</source>
        <translation>{ok} ok, {failed} failed today</translation>
    </message>
    <message>
        <source>最近:</source>
        <translation>last:</translation>
    </message>
    <message>
        <source>已静止 {n} 分钟</source>
        <translation>quiet for {n} min</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>{station}:最近 {n} 次操作的良率为 {y} %(低于 {limit} % 即报警)</source>
        <translation>{station}: yield {y} % over its last {n} operations (alarm below {limit} %)</translation>
    </message>
    <message>
        <source>{station}:已静止 {n} 分钟,最近一次操作在 {t}</source>
        <translation>{station}: quiet for {n} min, last operation {t}</translation>
    </message>
    <message>
        <source>还没有工位记录过操作。</source>
        <translation>No station has recorded an operation yet.</translation>
    </message>
    <message>
        <source>{n} 个系列包含此码</source>
        <translation>{n} series hold this code</translation>
    </message>
    <message>
        <source>系列</source>
        <translation>series</translation>
    </message>
    <message>
        <source>工单:{job}</source>
        <translation>job: {job}</translation>
    </message>
    <message>
        <source>自 {t} 起离线</source>
        <translation>offline since {t}</translation>
    </message>
    <message>
        <source>自 {t} 起离线,{n} 条记录待送达</source>
        <translation>offline since {t}, {n} records waiting</translation>
    </message>
    <message>
        <source>{n} 条记录待送达</source>
        <translation>{n} records waiting</translation>
    </message>
    <message>
        <source>储备 {series}:{blocks} 块,剩 {codes} 个码</source>
        <translation>reserve {series}: {blocks} blocks, {codes} codes left</translation>
    </message>
    <message>
        <source>已接受 {accepted} / {quantity} 颗</source>
        <translation>{accepted} of {quantity} accepted</translation>
    </message>
    <message>
        <source>批次 {lot}</source>
        <translation>lot {lot}</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>retired</translation>
    </message>
    <message>
        <source>只显示按名称排在前面的 {n} 个工位。</source>
        <translation>Only the first {n} stations by name are shown.</translation>
    </message>
    <message>
        <source>还没有分配过序列号块。</source>
        <translation>No serial block has been drawn yet.</translation>
    </message>
    <message>
        <source>{blocks} 块,已取 {drawn} 个码,距 32 位上限还剩 {left}</source>
        <translation>{blocks} blocks, {drawn} codes drawn, {left} left before the 32-bit end</translation>
    </message>
    <message>
        <source>{state}:{n} 个码</source>
        <translation>{state}: {n} codes</translation>
    </message>
    <message>
        <source>已用</source>
        <translation>used</translation>
    </message>
    <message>
        <source>已发放</source>
        <translation>issued</translation>
    </message>
    <message>
        <source>作废</source>
        <translation>void</translation>
    </message>
    <message>
        <source>空缺</source>
        <translation>gap</translation>
    </message>
    <message>
        <source>预留</source>
        <translation>reserved</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>closed</translation>
    </message>
    <message>
        <source>储备</source>
        <translation>held</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>程序下载</source>
        <translation>download</translation>
    </message>
    <message>
        <source>读校验和</source>
        <translation>checksum</translation>
    </message>
    <message>
        <source>筛选条件无法使用:{error}</source>
        <translation>the filters were refused: {error}</translation>
    </message>
    <message>
        <source>例如 00001A2B</source>
        <translation>e.g. 00001A2B</translation>
    </message>
    <message>
        <source>正在追溯 {code} …</source>
        <translation>tracing {code} …</translation>
    </message>
    <message>
        <source>没有序列号块包含码 {code}</source>
        <translation>no block holds code {code}</translation>
    </message>
    <message>
        <source>滚动码</source>
        <translation>code</translation>
    </message>
    <message>
        <source>序列号块</source>
        <translation>block</translation>
    </message>
    <message>
        <source>编号 {id},{start} 至 {last},{state}</source>
        <translation>{id}, {start} to {last}, {state}</translation>
    </message>
    <message>
        <source>{burner}(标识 {id})</source>
        <translation>{burner} (identity {id})</translation>
    </message>
    <message>
        <source>源文件</source>
        <translation>source</translation>
    </message>
    <message>
        <source>校验和</source>
        <translation>checksums</translation>
    </message>
    <message>
        <source>分配者</source>
        <translation>drawn by</translation>
    </message>
    <message>
        <source>{station} 为 {burner} 分配,{t}</source>
        <translation>{station} for {burner} at {t}</translation>
    </message>
    <message>
        <source>图表库没有加载</source>
        <translation>the chart library did not load</translation>
    </message>
    <message>
        <source>图表库没有编入程序:运行 scripts/setup,再重新构建</source>
        <translation>the chart library was not built in: run scripts/setup, then build again</translation>
    </message>
    <message>
        <source>工单名</source>
        <translation>job</translation>
    </message>
</context>
</TS>
