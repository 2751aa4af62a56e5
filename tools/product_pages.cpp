#include "product_pages.h"

#include "core/app/key_table.h"
#include "core/common/version.h"

namespace yd::data {

using namespace Qt::StringLiterals;

namespace {

QByteArray page(const char* title, const QByteArray& body)
{
    QByteArray html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html += title;
    html += "</title>\n<style>\n"
            "body { font-family: \"KaiTi\", \"AR PL UKai CN\", serif; max-width: 46em;"
            " margin: 2em auto; padding: 0 1em; line-height: 1.8; color: #223;"
            " background: #fffaf0; }\n"
            "h1 { color: #c0392b; } h2 { color: #1f4e9c; margin-top: 1.6em; }\n"
            "li { margin: 0.3em 0; } .note { color: #666; font-size: 0.9em; }\n"
            "table.keys { border-collapse: collapse; margin: 0.5em 0 1em; }\n"
            "table.keys th, table.keys td { border: 1px solid #ccb; padding: 0.2em 0.7em;"
            " text-align: left; vertical-align: top; }\n"
            "table.keys th { background: #f3ead8; } td.key { white-space: nowrap; font-weight: "
            "bold; }\n"
            "</style>\n</head>\n<body>\n";
    html += body;
    html += "</body>\n</html>\n";
    return html;
}

// One table per window, made from the key table the windows bind their keys from.
QString keyTables()
{
    using keys::Place;
    QString html;
    for (const Place place :
         {Place::Everywhere, Place::Home, Place::Reader, Place::Studio, Place::Growth}) {
        html += u"<h3>"_s + keys::placeName(place).toHtmlEscaped() + u"</h3>\n"_s;
        html += u"<table class=\"keys\">\n<tr><th>按键</th><th>作用</th><th>按钮</th></tr>\n"_s;
        for (const keys::KeyRow& row : keys::keyTable()) {
            if (row.place != place)
                continue;
            html += u"<tr><td class=\"key\">"_s + keys::keyNames(row).toHtmlEscaped() +
                    u"</td><td>"_s + row.does.toHtmlEscaped() + u"</td><td>"_s +
                    (row.button.isEmpty() ? u"—"_s : u"“"_s + row.button.toHtmlEscaped() + u"”"_s) +
                    u"</td></tr>\n"_s;
        }
        html += u"</table>\n"_s;
    }
    return html;
}

} // namespace

QByteArray guidePage()
{
    QString body = uR"(<h1>韵对晨读 · 使用指南</h1>
<p>韵对晨读陪孩子一句一句地读对子：屏幕上字大醒目，电脑先读一遍，孩子跟着读，
读会了就做个记号，还能录下自己的声音听一听。在任何一个窗口按 <b>F1</b> 都能打开这份指南。</p>

<h2>一、开始之前</h2>
<ol>
<li>在首页右边选一位选手（1号选手或2号选手）。两位选手的进度各自记录，互不影响。</li>
<li>选择上卷或下卷。每卷四十五首。</li>
<li>选择要读的范围：等待朗读、正在朗读、已会朗读，或者全部朗读。</li>
<li>点一个字对按钮（或按数字键 1 到 9、0），进入朗读窗口。一/二字对到十一字对每次显示两句；
歌谣一、二、三每次显示四句；全文显示整首。</li>
</ol>

<h2>二、朗读窗口</h2>
<ul>
<li>窗口一打开就会朗读当前这一首。想再听一遍，按空格键。</li>
<li>“上一首”“下一首”在所选范围内前后翻动；翻页笔的 PageUp、PageDown 也可以。</li>
<li>读熟了，按“已会朗读”；还在练习，按“正在朗读”；想以后再读，按“等待朗读”。
下方四十五个小方块会随之变色：绿色已会，蓝色正在读，红色等待。</li>
<li>“系统朗读”和“我的朗读”之间可以切换：一个播放示范朗读，一个播放孩子自己的录音。</li>
<li><b>跟读</b>（F5）：示范读一对句子，屏幕上出现“轮到你了”和倒计时，孩子跟着说，
说完马上听到自己的声音；没出声会听到“再试一次”。正在读的一对句子会亮起来。
每次跟读都按日期存下来（每首最多十二次，最早的先删），不会换掉用“我要录音”保存的录音。</li>
<li><b>慢速</b>（F6）：示范朗读放慢四分之一，音调不变，适合刚开始读的孩子。</li>
<li><b>拼音</b>（F7）：每个字上面标出带声调的拼音，“一”“不”按实际读的变调标出。</li>
<li><b>背诵</b>（F8）：把字藏起来，依次是看全文、首字提示（每句只留第一个字）、全隐藏。
按住 H 可以看一眼。这时按 F5 是<b>背一背</b>：听到“开始背吧”，孩子背整首，背完先听自己的声音，
再听示范、看全文。大人按“背会”（B）或“再练练”（Shift+B）记下来；背会的诗在小方块上有一颗星，
以后按日子回来复习。F12 关上或打开提示音。</li>
<li>慢速、拼音和背诵每位选手各自记住，下次打开还是一样。</li>
<li>“返回首页”（或 Esc）回到首页，可以换选手、换卷或换范围。</li>
</ul>

<h2>三、迷你录音机</h2>
<p>在两句一组的字对里，按“我要录音”打开迷你录音机：</p>
<ol>
<li>按“录音”，对着麦克风读这两句；</li>
<li>按“停止”，录音机马上放给你听；</li>
<li>还想听，按“试听”；不满意，再按“录音”重来；</li>
<li>满意了，按“保存”。以后在“我的朗读”里就能听到这一段。</li>
</ol>

<h2>四、成长记录</h2>
<p>首页的“成长记录”按钮（或 F9）打开所选选手这一卷的成长记录：</p>
<ul>
<li>每个字对已会的首数随时间的曲线；最近十二周的练习日历和连续练习的天数；</li>
<li>每首录过的诗第一次和最近一次的录音，点一下就能听；</li>
<li><b>今日复习</b>：最多五首已会的诗，按 1、3、7、14、30 天的间隔再读一遍；
点一首（或按数字 1 到 5）就在朗读窗口里打开它；</li>
<li>“打印报告”把孩子的小结和奖状存成 PDF，放在“文档”文件夹里，打开就能打印。</li>
</ul>

<h2>五、录示范：老师自己的声音</h2>
<p>示范朗读原本是电脑的声音。老师可以换上自己的声音：在朗读窗口按 <b>F10</b> 打开“录示范”，
就从正在显示的这一首开始录。</p>
<ul>
<li>六对句子各有一个小方块，写着现在是“机器”还是“老师”的声音。按数字 1 到 6 选一对。</li>
<li>按 R 开始录，再按 R 停止；说完停顿一下它也会自己停。录完马上放给你听。</li>
<li>太轻、太响、太短、太长或者没有声音，窗口里会直接说出来。满意了按 Enter 保存；
保存后朗读、跟读和慢速里听到的就是老师的声音，播放条上写着“老师示范”。</li>
<li>按 N 跳到下一对还没录的；Delete 把这一对换回机器朗读（老师的录音不会删掉，先存起来）。</li>
<li>“导出”把这一卷老师录的示范存成一个示范包；在别的电脑上“导入”，全校都能用同一位老师的声音。</li>
</ul>

<h2>六、按键一览</h2>
<p>每个按键做的事和它旁边的按钮一样；按钮用不了的时候，按键也不起作用。</p>
)"_s;
    body += keyTables();
    body += uR"(
<h2>七、给老师和家长的小建议</h2>
<ul>
<li>每天早晨读十分钟，比周末读一小时更有效。</li>
<li>先从一/二字对读起，声音响亮、字字清楚，再慢慢读到长句。</li>
<li>多表扬：把一首挪进“已会朗读”，就是孩子今天的小成绩。</li>
</ul>

<h2>八、孩子的文件存在哪里</h2>
<p>孩子的进度、录音、成长记录、选手名单和上次的选择都存在数据文件夹里：</p>
<ul>
<li>用安装包装好的程序：每位电脑用户各有自己的数据文件夹。Windows 上是
<code>%APPDATA%\yunduichendu\yunduichendu</code>，Linux 上是
<code>~/.local/share/yunduichendu/yunduichendu</code>。程序第一次启动时把课文、选手名单、
头像和这两页说明放进去；示范朗读不复制，直接从安装的地方播放。升级或卸载程序都不会动孩子的文件。</li>
<li>解压即用、放在自己文件夹里的程序：数据文件夹就是程序所在的文件夹。</li>
</ul>

<h2>九、备份和恢复</h2>
<p>换电脑或重装之前，先备份一下。</p>
<ul>
<li><b>备份</b>：首页左下角的“备份…”。它建议把备份存在“文档”文件夹里，文件名带着今天的日期，
例如 <code>韵对晨读备份 2026-09-01.zip</code>；也可以另选地方，比如U盘。
一个文件里是所有孩子的进度、录音、成长记录、选手名单和上次的选择。</li>
<li><b>恢复</b>：首页的“恢复…”，选一个备份文件。动手之前，程序先说清楚会新添哪些文件、换掉哪些文件，
按“恢复”才开始，按“取消”什么也不动。被换掉的旧文件先按日期存进数据文件夹里的
replaced-by-restore 文件夹，不会丢。坏的或者不是备份的文件，程序不会用它改动任何东西。</li>
</ul>
<p>也可以用数据工具在命令行里做同样的事。不写 <code>--app</code> 时，数据工具用的就是程序自己的数据文件夹：</p>
<ul>
<li>全部选手：<code>yd-data backup 备份.zip</code>，连同选手名单和上次的选择一起备份。</li>
<li>只备份一位选手：<code>yd-data backup --player 2号选手 备份.zip</code>，
连同这位选手的录音一起备份。</li>
<li>恢复：<code>yd-data restore 备份.zip</code>。内容不同的文件不会被覆盖；
确实要覆盖时加上 <code>--force</code>，被替换的旧文件先按日期存进 replaced-by-restore 文件夹，
和程序里的“恢复…”一样。</li>
<li>别的文件夹：加上 <code>--app 文件夹</code>，例如 <code>yd-data backup --app D:\韵对晨读 备份.zip</code>。</li>
</ul>
<p class="note">童声书房 编制</p>
)"_s;
    return page("韵对晨读 · 使用指南", body.toUtf8());
}

QByteArray aboutPage()
{
    QByteArray body = R"(<h1>关于韵对晨读</h1>
<p>韵对晨读是童声书房为幼儿园和小学低年级孩子做的朗读小软件。
上下两卷各四十五首，每首十二句，从一字、两字的小对子读起，
一直读到十一字的长对句，句句押韵，读起来朗朗上口。</p>

<h2>我们的想法</h2>
<ul>
<li>字要大：在教室的电子白板上，后排的孩子也能看清。</li>
<li>声音先行：每一组句子都配有示范朗读，孩子先听后读。</li>
<li>自己听自己：录下自己的朗读，再和示范比一比。</li>
<li>看得见的进步：每一首都有自己的颜色，读会一首，亮起一格绿色。</li>
</ul>

<h2>童声书房</h2>
<p>童声书房是一个小小的工作室，专做陪孩子读书的工具。
课文由本工作室编写，示范朗读由电脑语音合成。
学校也可以换上自己的课文，具体做法见安装说明。</p>
<p class="note">欢迎老师和家长把使用中的想法告诉我们。</p>

<h2>版本与许可</h2>
<p>韵对晨读 )";
    body += kVersion;
    body += R"(</p>
<p>© 2026 童声书房。本程序是自由软件：你可以按照自由软件基金会发布的 GNU 通用公共许可证
第 3 版，或者（由你选择）任何更新的版本，再发布和修改它。课文、拼音、图片和示范朗读也按同样的许可发布。
本程序不提供任何担保。</p>
<p>程序显示汉字用的三种字体，是从文鼎 AR PL UMing、AR PL UKai（文鼎公众授权）和文泉驿正黑
（GNU 通用公共许可证第 2 版，附字体嵌入例外）裁出的，各自沿用原字体的许可。
每一部分的版权和许可证全文随程序一起安装，在 Debian 上是
<code>/usr/share/doc/yunduichendu/copyright</code>。</p>
)";
    return page("关于 · 童声书房", body);
}

} // namespace yd::data
