#version 100
// Vertex colour × primary colour, both premultiplied by alpha.
precision mediump float;

uniform vec4 kvxPrimaryColor;

varying lowp vec4 vColor;

void main()
{
    gl_FragColor = vColor * kvxPrimaryColor;
}
